package com.kelvora.raidctl.monitor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * raidctl monitor on a simulated machine (a RAID 5 of drives 0 to 2, a
 * global spare on drive 3, a free drive 4, an array name and a drive model
 * that try to add mail headers), with faults played by vormexctl and the
 * monitor restarted in between: the exact alerts a fake sendmail and a
 * program received, each transition once, none repeated after a restart,
 * none lost while no monitor ran.
 */
class MonitorEndToEndTest {
    @TempDir
    Path dir;

    /** An alert as the program got it: its arguments and its priority. */
    private static String call(String event, String object, String priority, String text) {
        return "[" + event + "]\n[" + object + "]\n[" + text + "]\n" + priority;
    }

    /** The program's calls without the variables that differ from run to run, each checked. */
    private static List<String> calls(MonitorProcesses machine) throws Exception {
        List<String> out = new ArrayList<>();
        for (String c : machine.calls()) {
            String[] lines = c.split("\n");
            // [EVENT] [OBJECT] [TEXT], then RAIDCTL_EVENT, _HOST, _OBJECT, _PRIORITY, _TEXT, _TIME
            assertEquals(9, lines.length, c);
            assertEquals("RAIDCTL_EVENT=" + unbracket(lines[0]), lines[3], c);
            assertEquals("RAIDCTL_HOST=" + host(), lines[4], c);
            assertEquals("RAIDCTL_OBJECT=" + unbracket(lines[1]), lines[5], c);
            assertEquals("RAIDCTL_TEXT=" + unbracket(lines[2]), lines[7], c);
            assertTrue(lines[8].matches("RAIDCTL_TIME=20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z"), c);
            out.add(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[6].substring("RAIDCTL_PRIORITY=".length()));
        }
        return out;
    }

    private static String host() throws java.io.IOException {
        return Files.readString(Path.of("/proc/sys/kernel/hostname")).strip();
    }

    private static String unbracket(String line) {
        return line.substring(1, line.length() - 1);
    }

    @Test
    void eachTransitionOnceAcrossRestartsThroughMailAndProgram() throws Exception {
        MonitorProcesses machine = new MonitorProcesses(dir);
        machine.vormexctl("reset");
        String[] routes = {"--interval", "1", "--state-file", machine.stateFile.toString(), "--syslog", "journal",
                "--mail", "root", "--mail", "ops@example.org", "--program", machine.program.toString(),
                "--config", writeConfig(machine).toString()};

        // A first monitor on the healthy machine: nothing to say.
        MonitorProcesses.Monitor first = machine.start(concat(new String[] {"monitor"}, routes));
        MonitorProcesses.await("the first look saved", 60, () -> Files.exists(machine.stateFile));
        machine.vormexctl("fail-drive", "0", "1");
        MonitorProcesses.await("five alerts", 60, () -> count(machine) >= 5);
        MonitorProcesses.Run stopped = first.stop();
        assertTrue(stopped.out().endsWith("<6>raidctl monitor: stopped\n"), stopped::toString);

        // While no monitor runs the rebuild onto the spare finishes; a look from cron tells it.
        machine.vormexctl("advance", "60");
        MonitorProcesses.Run once = machine.raidctl(concat(new String[] {"monitor", "--oneshot"}, routes));
        assertEquals(0, once.exit(), once::toString);

        // A monitor again: nothing repeated; then the free drive fails.
        MonitorProcesses.Monitor second = machine.start(concat(new String[] {"monitor"}, routes));
        MonitorProcesses.await("the second monitor looking", 60, () -> {
            try {
                return second.out().contains("raidctl monitor: looking at the machine every 1 s");
            } catch (java.io.IOException e) {
                return false;
            }
        });
        Thread.sleep(2500);
        assertEquals(6, count(machine), "the restart said nothing again");
        machine.vormexctl("fail-drive", "0", "4");
        MonitorProcesses.await("eight alerts", 60, () -> count(machine) >= 8);
        Thread.sleep(2500);
        MonitorProcesses.Run end = second.stop();

        List<String> calls = calls(machine);
        String name = "controller 0 logical drive 0 \"Data\\r\\nBcc: victim@example.org\"";
        // A call up to where the health model's reason goes on in its own words, or a whole call.
        List<String> expected = List.of(
                        "[DriveFailed]\n[controller 0 physical drive 1]\n[controller 0 physical drive 1: failed",
                        "[RebuildStarted]\n[controller 0 logical drive 0]\n[" + name + ": rebuilding onto drive 3",
                        "[NoSpare]\n[controller 0 logical drive 0]\n[" + name + ": no spare left",
                        call("Event", "controller 0", "err", "Physical drive 1 failed [event 0x00050006]"),
                        call("Event", "controller 0", "err", "Logical drive 0 critical (array \"Data\\r\\nBcc:"
                                + " victim@example.org\") [event 0x00020007]"),
                        call("RebuildFinished", "controller 0 logical drive 0", "notice", name + ": the rebuild finished"),
                        "[DriveFailed]\n[controller 0 physical drive 4]\n[controller 0 physical drive 4: failed",
                        call("Event", "controller 0", "err", "Physical drive 4 failed [event 0x00050006]"));
        String all = String.join("\n----\n", calls);
        assertEquals(expected.size(), calls.size(), all);
        for (int i = 0; i < expected.size(); i++) {
            String e = expected.get(i);
            if (e.split("\n").length == 4) {
                assertEquals(e, calls.get(i), all);
            } else {
                assertTrue(calls.get(i).startsWith(e), "call " + i + " begins with " + e + ":\n" + all);
            }
        }
        assertEquals(List.of("err", "warning", "warning", "err", "err", "notice", "err", "err"),
                calls.stream().map(c -> c.substring(c.lastIndexOf('\n') + 1)).toList());

        // The same alerts by mail, one message each, to both addresses; nothing from the machine became a header.
        List<String> mails = machine.mails();
        assertEquals(8, mails.size(), String.join("\n----\n", mails));
        for (int i = 0; i < mails.size(); i++) {
            String mail = mails.get(i);
            assertTrue(mail.startsWith("sendmail [-oi] [root] [ops@example.org]\nTo: root, ops@example.org\n"
                    + "Subject: raidctl on " + host() + ": " + unbracket(calls.get(i).split("\n")[0])
                    + " " + unbracket(calls.get(i).split("\n")[1]) + "\nDate: "), mail);
            String headers = mail.substring(mail.indexOf('\n') + 1, mail.indexOf("\n\n"));
            for (String line : headers.split("\n")) {
                assertTrue(line.matches("(To|Subject|Date|Auto-Submitted|MIME-Version|Content-Type"
                        + "|Content-Transfer-Encoding|X-Raidctl-Event): .*"), line);
            }
            assertTrue(mail.contains("\n  " + unbracket(calls.get(i).split("\n")[2]) + "\n"), mail);
        }
        // The journal lines of both monitors: one per alert with its priority, and their own lines.
        List<String> journal = new ArrayList<>();
        for (String line : (stopped.out() + end.out()).split("\n")) {
            if (!line.contains("raidctl monitor: ")) {
                journal.add(line.substring(0, line.indexOf(' ')));
            }
        }
        assertEquals(List.of("<3>DriveFailed", "<4>RebuildStarted", "<4>NoSpare", "<3>Event", "<3>Event",
                "<3>DriveFailed", "<3>Event"), journal);
        assertEquals("", end.err(), end::toString);
    }

    @Test
    void aLibraryThatDoesNotOpenIsSaidOnceAndItsReturnToo() throws Exception {
        MonitorProcesses machine = new MonitorProcesses(dir);
        machine.machine = "malformed.json";
        String[] once = {"monitor", "--oneshot", "--state-file", machine.stateFile.toString(), "--syslog", "off",
                "--program", machine.program.toString(), "--config", writeConfig(machine).toString()};
        for (int i = 0; i < 2; i++) {
            MonitorProcesses.Run run = machine.raidctl(once);
            assertEquals(1, run.exit(), run::toString);
            assertTrue(run.err().contains("raidctl monitor: opening the RAID library: "), run::toString);
        }
        machine.machine = "monitor.json";
        assertEquals(0, machine.raidctl(once).exit());
        List<String> calls = calls(machine);
        assertEquals(2, calls.size(), String.join("\n----\n", calls));
        assertTrue(calls.get(0).startsWith("[LibraryUnavailable]\n[machine]\n[the RAID library could not be used:"
                + " opening the RAID library: "), calls.get(0));
        assertEquals(call("LibraryAvailable", "machine", "notice", "the RAID library answers again"),
                calls.get(1));
    }

    @Test
    void metricsOffLoopbackOnlyWhenMeant() throws Exception {
        MonitorProcesses machine = new MonitorProcesses(dir);
        MonitorProcesses.Run run = machine.raidctl("monitor", "--metrics-listen", "0.0.0.0:0", "--state-file",
                machine.stateFile.toString(), "--config", writeConfig(machine).toString());
        assertEquals(2, run.exit(), run::toString);
        assertEquals("raidctl: --metrics-listen 0.0.0.0:0 is not a loopback address: the metrics would be open to the"
                + " network; add --metrics-public (or metrics-public = yes) to mean it (see 'raidctl monitor --help')\n",
                run.err());
        assertTrue(!Files.exists(machine.stateFile), "nothing was begun");
    }

    private static int count(MonitorProcesses machine) {
        try {
            return machine.calls().size();
        } catch (java.io.IOException e) {
            return -1;
        }
    }

    private static Path writeConfig(MonitorProcesses machine) throws java.io.IOException {
        Path config = machine.dir.resolve("monitor.conf");
        Files.writeString(config, "# the fake mail system\nsendmail = " + machine.sendmail + "\n");
        return config;
    }

    private static String[] concat(String[] a, String[] b) {
        String[] out = java.util.Arrays.copyOf(a, a.length + b.length);
        System.arraycopy(b, 0, out, a.length, b.length);
        return out;
    }
}
