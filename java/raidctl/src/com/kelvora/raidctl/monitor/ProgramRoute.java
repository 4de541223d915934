package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Map;

/**
 * The operator's own program, run once per alert, directly (no shell) as
 * {@code PROGRAM EVENT OBJECT TEXT}, with the same in the environment:
 * {@code RAIDCTL_EVENT}, {@code RAIDCTL_OBJECT}, {@code RAIDCTL_TEXT},
 * {@code RAIDCTL_PRIORITY} (the syslog word), {@code RAIDCTL_TIME} (UTC,
 * ISO 8601) and {@code RAIDCTL_HOST}. Every text is on one line
 * ({@link Texts#oneLine}); the program's standard input is empty.
 */
public final class ProgramRoute implements Route {
    private final String program;
    private final String host;

    /**
     * A program route.
     *
     * @param program the program's path
     * @param host this machine's name
     */
    public ProgramRoute(String program, String host) {
        this.program = program;
        this.host = host;
    }

    @Override
    public String describe() {
        return "program " + Texts.oneLine(program);
    }

    @Override
    public void send(Alert alert) throws IOException {
        String event = Texts.oneLine(alert.event());
        String object = Texts.oneLine(alert.object());
        String text = Texts.oneLine(alert.text());
        Map<String, String> environment = Map.of(
                "RAIDCTL_EVENT", event,
                "RAIDCTL_OBJECT", object,
                "RAIDCTL_TEXT", text,
                "RAIDCTL_PRIORITY", alert.priority().word(),
                "RAIDCTL_TIME", alert.time().toString(),
                "RAIDCTL_HOST", Texts.oneLine(host));
        Programs.run(List.of(program, event, object, text), environment, "".getBytes(StandardCharsets.UTF_8));
    }
}
