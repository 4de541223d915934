package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Map;

/**
 * The system log: lines on standard output that journald reads with their
 * priority ({@code <3>...}, when systemd runs the monitor), the
 * {@code logger} program (facility daemon, tag raidctl), or plain lines on
 * standard output with time and priority (a terminal, cron's mail).
 */
public final class SyslogRoute implements Route {
    /** Where the lines go. */
    public enum Mode {
        /** Standard output with syslog priority prefixes, for journald. */
        JOURNAL,
        /** The logger program. */
        LOGGER,
        /** Plain lines on standard output. */
        STDOUT
    }

    private final Mode mode;
    private final OutputStream out;
    private final String logger;

    /**
     * A syslog route.
     *
     * @param mode where the lines go
     * @param out standard output
     * @param logger the logger program (for {@link Mode#LOGGER})
     */
    public SyslogRoute(Mode mode, OutputStream out, String logger) {
        this.mode = mode;
        this.out = out;
        this.logger = logger;
    }

    /**
     * The mode "auto" stands for: the journal when standard output is
     * systemd's journal stream ({@code JOURNAL_STREAM} set), else plain lines.
     *
     * @param environment the process environment
     * @return the mode
     */
    public static Mode auto(Map<String, String> environment) {
        return environment.containsKey("JOURNAL_STREAM") ? Mode.JOURNAL : Mode.STDOUT;
    }

    @Override
    public String describe() {
        return switch (mode) {
            case JOURNAL -> "syslog (journal lines on standard output)";
            case LOGGER -> "syslog (through " + Texts.oneLine(logger) + ")";
            case STDOUT -> "standard output";
        };
    }

    @Override
    public void send(Alert alert) throws IOException {
        String line = alert.line();
        switch (mode) {
            case JOURNAL -> write("<" + alert.priority().code() + ">" + line + "\n");
            case STDOUT -> write(alert.time() + " " + alert.priority().word() + " " + line + "\n");
            case LOGGER -> Programs.run(List.of(logger, "-t", "raidctl", "-p", "daemon." + alert.priority().word(),
                    "--", line), Map.of(), new byte[0]);
        }
    }

    private void write(String line) throws IOException {
        synchronized (out) {
            out.write(line.getBytes(StandardCharsets.UTF_8));
            out.flush();
        }
    }
}
