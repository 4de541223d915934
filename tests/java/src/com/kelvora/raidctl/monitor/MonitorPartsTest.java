package com.kelvora.raidctl.monitor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The monitor's parts that need no machine: how texts from the machine are
 * put into log lines, mail headers and metrics, its state file, its
 * configuration file and the listener's address.
 */
class MonitorPartsTest {
    @TempDir
    Path dir;

    private static final Instant TIME = Instant.parse("2027-01-04T07:00:00Z");

    @ParameterizedTest
    @CsvSource(delimiter = '|', quoteCharacter = '\'', value = {
            "plain text                | plain text",
            "'a\nb'                    | a\\nb",
            "'a\r\nBcc: x'             | a\\r\\nBcc: x",
            "'tab\there'               | tab\\there",
            "'esc \u001b[2J'           | esc \\x1b[2J",
            "'del \u007f c1 \u0085 bell \u0007' | del \\x7f c1 \\x85 bell \\x07",
            "'back\\slash'             | back\\\\slash",
            "'rtl \u202e line \u2028'  | rtl \\u202e line \\u2028",
            "'Größe 4 TB °C'           | Größe 4 TB °C",
            "'lone \ud800 surrogate'   | lone \ufffd surrogate",
    })
    void oneLineEscapesEveryControlCharacter(String given, String expected) {
        assertEquals(expected, Texts.oneLine(given));
        assertEquals("nul \\x00", Texts.oneLine("nul \u0000"));
    }

    /** Unfolds a header value and decodes its encoded words. */
    private static String decodeHeader(String value) {
        String unfolded = value.replace("\n ", "");
        Matcher m = Pattern.compile("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=").matcher(unfolded);
        StringBuilder out = new StringBuilder();
        int last = 0;
        boolean any = false;
        while (m.find()) {
            any = true;
            out.append(new String(Base64.getDecoder().decode(m.group(1)), StandardCharsets.UTF_8));
            last = m.end();
        }
        return any ? out.append(unfolded.substring(last)).toString() : unfolded;
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', quoteCharacter = '\'', value = {
            "'Data'                                 | false",
            "'Data\r\nBcc: victim@example.org'      | false",
            "'Daten über 4 TB'                      | true",
            "'=?UTF-8?B?QmNjOg==?='                 | true",
            "'日本語の名前がとても長い配列の名前です、もっと長くするためにもう少し書きます'   | true",
    })
    void headerValuesStayOneHeader(String name, boolean encoded) {
        String value = Texts.headerValue("raidctl on host: ArrayDegraded logical drive " + name);
        String[] lines = value.split("\n", -1);
        for (int i = 0; i < lines.length; i++) {
            String line = lines[i];
            // A line of a header value is its first line or a folded one (starting with a blank); each at most
            // 78 characters when encoded.
            assertTrue(i == 0 || line.startsWith(" "), value);
            assertTrue(!encoded || line.length() <= 78, line);
            for (char c : line.toCharArray()) {
                assertTrue(c >= 0x20 && c < 0x7F, value);
            }
        }
        assertEquals(encoded, value.startsWith("=?UTF-8?B?"), value);
        assertEquals("raidctl on host: ArrayDegraded logical drive " + Texts.oneLine(name), decodeHeader(value));
    }

    @Test
    void mailFromAHostileDriveNameHasOnlyItsOwnHeaders() {
        MailRoute route = new MailRoute("/usr/sbin/sendmail", List.of("root", "ops@example.org"), "db1");
        Alert alert = new Alert("DriveFailed", "controller 0 physical drive 3", Priority.ERR,
                "drive \"X\r\nBcc: victim@example.org\r\n\r\nforged\" has failed", TIME);
        String message = new String(route.message(alert, TIME), StandardCharsets.UTF_8);
        String headers = message.substring(0, message.indexOf("\n\n"));
        List<String> names = new ArrayList<>();
        for (String line : headers.split("\n")) {
            if (!line.startsWith(" ")) {
                names.add(line.substring(0, line.indexOf(':')));
            }
        }
        assertEquals(List.of("To", "Subject", "Date", "Auto-Submitted", "MIME-Version", "Content-Type",
                "Content-Transfer-Encoding", "X-Raidctl-Event"), names);
        assertTrue(headers.startsWith("To: root, ops@example.org\nSubject: raidctl on db1: DriveFailed controller 0"
                + " physical drive 3\nDate: Mon, 4 Jan 2027 07:00:00 GMT\n"), headers);
        assertTrue(message.contains("\n  drive \"X\\r\\nBcc: victim@example.org\\r\\n\\r\\nforged\" has failed\n"),
                message);
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
            "root | true", "ops@example.org | true", "first.last+raid@mail.example.org | true",
            "-oQ/tmp/x | false", "a b@example.org | false", "a@b@c | false", "'' | false",
            "x@example.org\\nBcc: y | false", "<x@example.org> | false", "a,b@example.org | false"})
    void mailAddressesThatSendmailReadsAsAddresses(String address, boolean accepted) {
        assertEquals(accepted, Texts.isMailAddress(address.replace("\\n", "\n")));
        if (!accepted) {
            assertThrows(IllegalArgumentException.class,
                    () -> new MailRoute("sendmail", List.of(address.replace("\\n", "\n")), "h"));
        }
    }

    @Test
    void journalLinesCarryThePriorityAndStayOneLine() throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        SyslogRoute journal = new SyslogRoute(SyslogRoute.Mode.JOURNAL, out, "logger");
        journal.send(new Alert("ArrayOffline", "controller 1 logical drive 0", Priority.CRIT,
                "offline\n<0>forged emergency", TIME));
        journal.send(new Alert("Recovered", "", Priority.NOTICE, "all well", TIME));
        assertEquals("<2>ArrayOffline controller 1 logical drive 0: offline\\n<0>forged emergency\n"
                + "<5>Recovered: all well\n", out.toString(StandardCharsets.UTF_8));
        assertEquals(SyslogRoute.Mode.JOURNAL, SyslogRoute.auto(Map.of("JOURNAL_STREAM", "8:1234")));
        assertEquals(SyslogRoute.Mode.STDOUT, SyslogRoute.auto(Map.of()));
    }

    @Test
    void aProgramThatFailsIsReportedWithItsStatusAndOutput() throws IOException {
        Path program = dir.resolve("fails");
        Files.writeString(program, "#!/bin/sh\necho \"no pager: $1\"\nexit 3\n");
        Files.setPosixFilePermissions(program, PosixFilePermissions.fromString("rwx------"));
        IOException failed = assertThrows(IOException.class, () -> new ProgramRoute(program.toString(), "h")
                .send(new Alert("DriveFailed", "x", Priority.ERR, "t", TIME)));
        assertEquals(program + " exited with status 3: no pager: DriveFailed", failed.getMessage());
        IOException missing = assertThrows(IOException.class, () -> new ProgramRoute(dir.resolve("none").toString(),
                "h").send(new Alert("DriveFailed", "x", Priority.ERR, "t", TIME)));
        assertTrue(missing.getMessage().startsWith("cannot run " + dir.resolve("none")), missing.getMessage());
    }

    @Test
    void stateFileRoundTripsAnyTextAndIsPrivate() throws IOException {
        MonitorState state = new MonitorState();
        state.cursors().put(0, "41");
        state.cursors().put(2, "7:1750000000");
        state.findings().put("0/ld/1/degraded", new MonitorState.Reported(0, Priority.ERR, "ArrayDegraded",
                "ArrayRecovered", "no longer degraded", "controller 0 logical drive 1 \"a b\"", "one member failed\n(drive 3) 100% -", "array/0/1"));
        state.findings().put("empty", new MonitorState.Reported(-1, Priority.INFO, "X", "", "", "", "", ""));
        Path file = dir.resolve("state").resolve("monitor.state");
        state.save(file);
        assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(file)));
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(file.getParent())));
        MonitorState back = MonitorState.load(file);
        assertTrue(back.known());
        assertEquals(state.cursors(), back.cursors());
        assertEquals(state.findings(), back.findings());
        assertEquals(state.text(), back.text());
        try (var leftovers = Files.list(file.getParent())) {
            assertEquals(List.of(file), leftovers.toList(), "no temporary file is left");
        }
        assertFalse(MonitorState.load(dir.resolve("none")).known());
    }

    @Test
    void stateFileThatOthersCouldHaveWrittenIsRefused() throws IOException {
        Path real = dir.resolve("real.state");
        new MonitorState().save(real);
        Path link = dir.resolve("link.state");
        Files.createSymbolicLink(link, real);
        IOException linked = assertThrows(IOException.class, () -> MonitorState.load(link));
        assertTrue(linked.getMessage().contains("symbolic link"), linked.getMessage());

        Files.setPosixFilePermissions(real, PosixFilePermissions.fromString("rw-rw-rw-"));
        IOException writable = assertThrows(IOException.class, () -> MonitorState.load(real));
        assertEquals(real + ": others may write it (mode 0666); the monitor reads only a file that only its user"
                + " may change", writable.getMessage());

        Path shared = dir.resolve("shared");
        Files.createDirectory(shared);
        Files.setPosixFilePermissions(shared, PosixFilePermissions.fromString("rwxrwxrwx"));
        IOException folder = assertThrows(IOException.class, () -> new MonitorState().save(shared.resolve("s")));
        assertTrue(folder.getMessage().contains("others may write into this folder (mode 0777)"), folder.getMessage());

        Path garbage = dir.resolve("garbage.state");
        Files.writeString(garbage, "raidctl-monitor-state 1\ncursor zero 1\n");
        IOException wrong = assertThrows(IOException.class, () -> MonitorState.load(garbage));
        assertTrue(wrong.getMessage().contains("line 2"), wrong.getMessage());
    }

    @Test
    void aSecondMonitorOnOneStateFileIsKeptOff() throws IOException {
        Path file = dir.resolve("monitor.state");
        try (var first = PrivateFiles.lock(file)) {
            assertTrue(first != null && first.isValid());
            // The same process cannot take it twice either (the JVM refuses an overlapping lock).
            assertThrows(java.nio.channels.OverlappingFileLockException.class, () -> PrivateFiles.lock(file));
        }
    }

    @Test
    void stateFileDefaultsToTheUsersStateFolder() {
        assertEquals(Path.of("/x/state/raidctl/monitor.state"),
                MonitorState.defaultPath(Map.of("XDG_STATE_HOME", "/x/state", "HOME", "/home/u")));
        assertEquals(Path.of("/home/u/.local/state/raidctl/monitor.state"),
                MonitorState.defaultPath(Map.of("XDG_STATE_HOME", "relative", "HOME", "/home/u")));
    }

    @Test
    void configurationFileOverTheDefaults() throws IOException {
        Path file = dir.resolve("monitor.conf");
        Files.writeString(file, "# comment\n\ninterval = 30   # seconds\nmail = root, ops@example.org\n"
                + "syslog=logger\n");
        MonitorConfig config = MonitorConfig.read(file);
        assertEquals(30, config.intervalSeconds());
        assertEquals(List.of("root", "ops@example.org"), config.mail());
        assertEquals("logger", config.get("syslog"));
        assertEquals("warning", config.get("event-severity"));
        assertEquals(file + ":3", config.origin("interval"));
        assertEquals("default", config.origin("program"));
        assertEquals(60, MonitorConfig.defaults().intervalSeconds());
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', quoteCharacter = '\'', value = {
            "interval = 0           | :1: interval = '0': expected a whole number of seconds from 1 to 86400",
            "interval = 86401       | :1: interval = '86401': expected a whole number of seconds from 1 to 86400",
            "interval = 1.5         | :1: interval = '1.5': expected a whole number of seconds from 1 to 86400",
            "mail = -oQ/tmp         | :1: mail = '-oQ/tmp': expected mail addresses separated by commas or blanks",
            "syslog = yes           | :1: syslog = 'yes': expected auto, journal, logger, stdout or off",
            "colour = red           | :1: unknown setting 'colour'",
            "just words             | :1: not 'key = value': just words",
            "metrics-listen = 0.0.0.0 | :1: metrics-listen = '0.0.0.0': expected HOST:PORT, or nothing",
            "state-file = rel/x     | :1: state-file = 'rel/x': expected an absolute path, or nothing",
    })
    void configurationMistakesNameTheLine(String line, String message) throws IOException {
        Path file = dir.resolve("monitor.conf");
        Files.writeString(file, line + "\n");
        IllegalArgumentException wrong = assertThrows(IllegalArgumentException.class, () -> MonitorConfig.read(file));
        assertTrue(wrong.getMessage().startsWith(file + message), wrong.getMessage());
    }

    @Test
    void theInstalledConfigurationFileIsTheDefaults() throws IOException {
        Path installed = Path.of(System.getProperty("kelvora.nativeSources"), "packaging", "monitor", "monitor.conf");
        MonitorConfig config = MonitorConfig.read(installed);
        // Every key appears in the file, commented out with its default: reading it changes nothing.
        String text = Files.readString(installed);
        MonitorConfig.defaultValues().forEach((key, value) -> {
            assertEquals(value, config.get(key), key);
            assertTrue(text.contains("\n# " + key + " = " + value + "\n") || text.contains("\n# " + key + " =\n")
                    && value.isEmpty(), key + " documented with its default");
        });
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
            "9567             | 127.0.0.1 | 9567", ":9567 | 127.0.0.1 | 9567", "127.0.0.1:0 | 127.0.0.1 | 0",
            "localhost:65535  | localhost | 65535", "[::1]:9567 | ::1 | 9567", "0.0.0.0:9567 | 0.0.0.0 | 9567"})
    void listenAddresses(String given, String host, int port) {
        assertEquals(new ListenAddress(host, port), ListenAddress.parse(given));
    }

    @ParameterizedTest
    @CsvSource({"65536", "host:", "::1:9567", "[::1]9567", "a b:1", "host:-1"})
    void notListenAddresses(String given) {
        assertNull(ListenAddress.parse(given));
    }

    @Test
    void metricsTextEscapesLabelsAndWritesEachFamilyOnce() {
        MetricsText m = new MetricsText();
        m.family("raid_physical_drive_info", "gauge", "Identity of a drive\\n: model, serial");
        m.family("raid_rebuild_progress_ratio", "gauge", "How far a rebuild has come, 0 to 1");
        m.family("raid_unused", "gauge", "never sampled");
        m.sample("raid_physical_drive_info", 1, "controller", "0", "model", "Q \"X\"\\\n2");
        m.sample("raid_rebuild_progress_ratio", 0.42, "controller", "1", "logical_drive", "1");
        m.sample("raid_physical_drive_info", 1, "controller", "1", "model", "Größe");
        assertEquals("# HELP raid_physical_drive_info Identity of a drive\\\\n: model, serial\n"
                + "# TYPE raid_physical_drive_info gauge\n"
                + "raid_physical_drive_info{controller=\"0\",model=\"Q \\\"X\\\"\\\\\\n2\"} 1\n"
                + "raid_physical_drive_info{controller=\"1\",model=\"Größe\"} 1\n"
                + "# HELP raid_rebuild_progress_ratio How far a rebuild has come, 0 to 1\n"
                + "# TYPE raid_rebuild_progress_ratio gauge\n"
                + "raid_rebuild_progress_ratio{controller=\"1\",logical_drive=\"1\"} 0.42\n", m.text());
        assertEquals("NaN", MetricsText.value(Double.NaN));
        assertEquals("+Inf", MetricsText.value(Double.POSITIVE_INFINITY));
        assertEquals("-3", MetricsText.value(-3));
        assertEquals("100000000000000000000", MetricsText.value(1e20));
        assertEquals("1799045806.435", MetricsText.value(1.799045806435E9));
        assertEquals("0.000001", MetricsText.value(1e-6));
    }

    private static Look.Finding finding(int controller, String event, Priority priority, String text) {
        return new Look.Finding(controller, event, event + "Cleared", "no longer: " + text, "controller " + controller,
                priority, text,
                event.startsWith("Array") || event.startsWith("Rebuild") ? "array/" + controller : event);
    }

    private static Look look(Map<String, Look.Finding> findings, Map<Integer, Look.Events> events, Integer... unread) {
        return new Look(TIME, findings, events, java.util.Set.of(unread));
    }

    private static List<String> said(List<Alert> alerts) {
        return alerts.stream().map(a -> a.priority().word() + " " + a.line()).toList();
    }

    @Test
    void eachTransitionIsSaidOnce() {
        MonitorState state = new MonitorState();
        Look.Finding degraded = finding(0, "ArrayDegraded", Priority.ERR, "one member failed");
        Look.Finding noSpare = finding(0, "NoSpare", Priority.WARNING, "no spare left");
        Look.Finding unreadable = finding(1, "ControllerUnreadable", Priority.ERR, "cannot be read");
        Look.Finding offline1 = finding(1, "ArrayOffline", Priority.CRIT, "two members failed");
        // first look: what is wrong now is said, most urgent first
        assertEquals(List.of("crit ArrayOffline controller 1: two members failed",
                        "err ArrayDegraded controller 0: one member failed"),
                said(Transitions.of(state, look(Map.of("a", degraded, "b", offline1), Map.of()))));
        // the same again, with other words (a progress): nothing
        assertEquals(List.of(), said(Transitions.of(state, look(Map.of("a", finding(0, "ArrayDegraded", Priority.ERR,
                "one member failed, 42%"), "b", offline1), Map.of()))));
        // controller 1 cannot be read: that is said, and its offline array is neither cleared nor said again
        assertEquals(List.of("err ControllerUnreadable controller 1: cannot be read"),
                said(Transitions.of(state, look(Map.of("a", degraded, "u", unreadable), Map.of(), 1))));
        // readable again, the array back; on controller 0 the spare is gone, and the array got worse
        assertEquals(List.of("notice ArrayOfflineCleared controller 1: no longer: two members failed",
                        "notice ControllerUnreadableCleared controller 1: no longer: cannot be read",
                        "crit ArrayDegraded controller 0: one member failed",
                        "warning NoSpare controller 0: no spare left"),
                said(Transitions.of(state, look(Map.of("a", finding(0, "ArrayDegraded", Priority.CRIT,
                        "one member failed"), "s", noSpare), Map.of()))));
        // the whole machine unreadable: nothing is cleared
        assertEquals(List.of(), said(Transitions.of(state, look(Map.of(), Map.of(), -1))));
        assertEquals(java.util.Set.of("a", "s"), state.findings().keySet());
        // and the state says the same after a restart
        MonitorState back = MonitorState.parse(state.text());
        assertEquals(List.of(), said(Transitions.of(back, look(Map.of("a", finding(0, "ArrayDegraded", Priority.CRIT,
                "one member failed"), "s", noSpare), Map.of()))));
    }

    @Test
    void eventsFromTheCursorOnAndAWrappedLogSaidSo() {
        MonitorState state = new MonitorState();
        Alert old = new Alert("Event", "controller 0", Priority.ERR, "Physical drive 1 failed", TIME);
        Alert next = new Alert("Event", "controller 0", Priority.WARNING, "Rebuild stopped", TIME);
        // a first look starts at the log's end: the history is not an alert
        assertEquals(List.of(), said(Transitions.of(state, look(Map.of(),
                Map.of(0, new Look.Events("10", List.of(old), false, 0))))));
        assertEquals("10", state.cursors().get(0));
        assertEquals(List.of("warning Event controller 0: Rebuild stopped"), said(Transitions.of(state, look(Map.of(),
                Map.of(0, new Look.Events("11", List.of(next), false, 0))))));
        assertEquals(List.of("warning EventsMissed controller 0: the event log wrapped past what the monitor had read:"
                        + " 7 events were dropped before they were seen", "err Event controller 0: Physical drive 1 failed"),
                said(Transitions.of(state, look(Map.of(), Map.of(0, new Look.Events("30", List.of(old), true, 7))))));
        assertEquals(List.of("warning EventsMissed controller 0: the event log wrapped past what the monitor had read:"
                        + " events may have been dropped before they were seen"),
                said(Transitions.of(state, look(Map.of(), Map.of(0, new Look.Events("40", List.of(), true, -1))))));
        // an unread controller keeps its cursor
        assertEquals(List.of(), said(Transitions.of(state, look(Map.of(), Map.of(), 0))));
        assertEquals("40", state.cursors().get(0));
    }
}
