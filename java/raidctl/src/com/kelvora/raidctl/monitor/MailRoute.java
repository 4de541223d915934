package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.time.ZoneOffset;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * Mail through the local {@code sendmail} (any mail system's
 * {@code sendmail} program): one message per alert, to the configured
 * addresses.
 */
public final class MailRoute implements Route {
    private final String sendmail;
    private final List<String> addresses;
    private final String host;

    /**
     * A mail route.
     *
     * @param sendmail the sendmail program
     * @param addresses where the mail goes, each accepted by {@link Texts#isMailAddress}
     * @param host this machine's name, for the subject and the text
     * @throws IllegalArgumentException for an address that is not accepted, or none
     */
    public MailRoute(String sendmail, List<String> addresses, String host) {
        if (addresses.isEmpty()) {
            throw new IllegalArgumentException("no mail address");
        }
        for (String a : addresses) {
            if (!Texts.isMailAddress(a)) {
                throw new IllegalArgumentException("not a mail address: " + Texts.oneLine(a));
            }
        }
        this.sendmail = sendmail;
        this.addresses = List.copyOf(addresses);
        this.host = host;
    }

    @Override
    public String describe() {
        return "mail to " + String.join(", ", addresses);
    }

    @Override
    public void send(Alert alert) throws IOException {
        List<String> command = new ArrayList<>();
        command.add(sendmail);
        command.add("-oi");
        command.addAll(addresses);
        Programs.run(command, Map.of(), message(alert, java.time.Instant.now()));
    }

    /**
     * The message handed to sendmail: headers, a blank line, the text, all
     * in UTF-8 with line feeds (sendmail's own convention). Every header value
     * from the machine goes through {@link Texts#headerValue}.
     *
     * @param alert the alert
     * @param sent when the message is sent (its Date; the alert's own time is in the text)
     * @return the message
     */
    byte[] message(Alert alert, java.time.Instant sent) {
        String when = DateTimeFormatter.RFC_1123_DATE_TIME.format(sent.atOffset(ZoneOffset.UTC));
        StringBuilder m = new StringBuilder();
        m.append("To: ").append(String.join(", ", addresses)).append('\n');
        m.append("Subject: ").append(Texts.headerValue(subject(alert))).append('\n');
        m.append("Date: ").append(when).append('\n');
        m.append("Auto-Submitted: auto-generated\n");
        m.append("MIME-Version: 1.0\n");
        m.append("Content-Type: text/plain; charset=UTF-8\n");
        m.append("Content-Transfer-Encoding: 8bit\n");
        m.append("X-Raidctl-Event: ").append(Texts.headerValue(alert.event())).append('\n');
        m.append('\n');
        m.append("raidctl monitor on ").append(Texts.oneLine(host)).append(" reports:\n\n");
        m.append("  ").append(Texts.oneLine(alert.text())).append("\n\n");
        m.append("  event:    ").append(Texts.oneLine(alert.event())).append('\n');
        if (!alert.object().isEmpty()) {
            m.append("  object:   ").append(Texts.oneLine(alert.object())).append('\n');
        }
        m.append("  priority: ").append(alert.priority().word()).append('\n');
        m.append("  time:     ").append(alert.time()).append("\n\n");
        m.append("'raidctl status' shows the machine as it is now.\n");
        return m.toString().getBytes(StandardCharsets.UTF_8);
    }

    private String subject(Alert alert) {
        String object = alert.object().isEmpty() ? "" : " " + alert.object();
        return "raidctl on " + host + ": " + alert.event() + object;
    }
}
