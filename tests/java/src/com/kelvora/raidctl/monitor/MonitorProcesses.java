package com.kelvora.raidctl.monitor;

import com.kelvora.raidctl.run.Run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.stream.Stream;

/**
 * raidctl monitor and vormexctl as child processes on one simulated
 * machine (a state file in a scratch folder, the clock held still), with
 * a fake sendmail and a program that write down every call they get.
 */
final class MonitorProcesses {
    /** The machine's clock: still, moved on only by 'vormexctl advance'. */
    static final String INSTANT = "1750000000000";

    final Path dir;
    final Path mailbox;
    final Path calls;
    final Path sendmail;
    final Path program;
    final Path stateFile;
    /** The machine description a new state file is made from, in the machines folder. */
    String machine = "monitor.json";

    MonitorProcesses(Path dir) throws IOException {
        this.dir = dir;
        mailbox = Files.createDirectory(dir.resolve("mailbox"));
        calls = Files.createDirectory(dir.resolve("calls"));
        stateFile = dir.resolve("monitor-state").resolve("monitor.state");
        // Each writes one numbered file per call, renamed into place when whole.
        sendmail = script("sendmail", "#!/bin/sh\n"
                + "f=\"$FAKE_MAILBOX/$(ls \"$FAKE_MAILBOX\" | wc -l | xargs printf %03d).mail\"\n"
                + "{ printf 'sendmail'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; cat; }"
                + " > \"$f.part\" && mv \"$f.part\" \"$f\"\n");
        program = script("alert-program", "#!/bin/sh\n"
                + "f=\"$FAKE_CALLS/$(ls \"$FAKE_CALLS\" | wc -l | xargs printf %03d).call\"\n"
                + "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; env | grep '^RAIDCTL_' | sort; }"
                + " > \"$f.part\" && mv \"$f.part\" \"$f\"\n");
    }

    private Path script(String name, String text) throws IOException {
        Path p = dir.resolve(name);
        Files.writeString(p, text);
        Files.setPosixFilePermissions(p, PosixFilePermissions.fromString("rwx------"));
        return p;
    }

    static String required(String property) {
        String value = System.getProperty(property);
        if (value == null) {
            fail("system property " + property + " is not set (the CTest entry sets it)");
        }
        return value;
    }

    /** A child process's environment: this machine, its clock, the fakes' folders, UTF-8. */
    ProcessBuilder builder(List<String> command) {
        ProcessBuilder b = new ProcessBuilder(command);
        Map<String, String> env = b.environment();
        env.put("LC_ALL", "C.UTF-8");
        env.put("VORMEX_STATE", dir.resolve("machine.json").toString());
        env.put("VORMEX_CLOCK", INSTANT);
        env.put("VORMEX_MACHINE", Path.of(required("kelvora.machines"), machine).toString());
        env.put("XDG_STATE_HOME", dir.resolve("xdg").toString());
        env.put("FAKE_MAILBOX", mailbox.toString());
        env.put("FAKE_CALLS", calls.toString());
        env.remove("JOURNAL_STREAM");
        return b;
    }

    /** Runs vormexctl and expects it to succeed. */
    void vormexctl(String... args) throws Exception {
        List<String> command = new ArrayList<>(List.of(required("kelvora.vormexctl")));
        command.addAll(List.of(args));
        Process p = builder(command).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), () -> "vormexctl " + String.join(" ", args) + ": " + out);
    }

    /** One finished raidctl run. */
    record Run(int exit, String out, String err) {
        @Override
        public String toString() {
            return "exit " + exit + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    /** Runs raidctl to its end. */
    Run raidctl(String... args) throws Exception {
        Monitor m = start(args);
        return m.finish(60);
    }

    /** A raidctl process running in the background, its output going to files. */
    final class Monitor {
        final Process process;
        final Path out;
        final Path err;

        Monitor(Process process, Path out, Path err) {
            this.process = process;
            this.out = out;
            this.err = err;
        }

        String err() throws IOException {
            return Files.readString(err, StandardCharsets.UTF_8);
        }

        String out() throws IOException {
            return Files.readString(out, StandardCharsets.UTF_8);
        }

        Run finish(int seconds) throws Exception {
            if (!process.waitFor(seconds, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                fail("raidctl did not end within " + seconds + " s: " + err());
            }
            return new Run(process.exitValue(), out(), err());
        }

        /** Stops it as systemd does (SIGTERM) and waits for it. */
        Run stop() throws Exception {
            process.destroy();
            return finish(30);
        }
    }

    private int started;

    /** Starts raidctl with the arguments. */
    Monitor start(String... args) throws IOException {
        List<String> command = new ArrayList<>(List.of(required("kelvora.raidctl")));
        command.addAll(List.of(args));
        int n = started++;
        Path out = dir.resolve("raidctl-" + n + ".out");
        Path err = dir.resolve("raidctl-" + n + ".err");
        Process p = builder(command).redirectOutput(out.toFile()).redirectError(err.toFile()).start();
        return new Monitor(p, out, err);
    }

    /** What the fake sendmail got, one text per message, in order. */
    List<String> mails() throws IOException {
        return received(mailbox, ".mail");
    }

    /** What the program got, one text per call, in order. */
    List<String> calls() throws IOException {
        return received(calls, ".call");
    }

    private static List<String> received(Path folder, String suffix) throws IOException {
        Map<String, String> out = new TreeMap<>();
        try (Stream<Path> files = Files.list(folder)) {
            for (Path f : (Iterable<Path>) files::iterator) {
                if (f.getFileName().toString().endsWith(suffix)) {
                    out.put(f.getFileName().toString(), Files.readString(f, StandardCharsets.UTF_8));
                }
            }
        }
        return new ArrayList<>(out.values());
    }

    /** Waits until the condition holds, failing after the seconds. */
    static void await(String what, int seconds, BooleanSupplier condition) throws InterruptedException {
        long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
        while (!condition.getAsBoolean()) {
            if (System.nanoTime() > end) {
                fail("waited " + seconds + " s for " + what);
            }
            Thread.sleep(100);
        }
    }
}
