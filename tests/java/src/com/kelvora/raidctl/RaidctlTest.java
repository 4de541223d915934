package com.kelvora.raidctl;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The raidctl launcher of the build tree, run as a child process so that
 * each case gets its own machine file. The build passes the launcher's path
 * in the system property kelvora.raidctl and the machines folder in
 * kelvora.machines.
 */
class RaidctlTest {
    private static final String TREE = String.join("\n",
            "Subsystem 13589",
            "  Controller 1",
            "    Battery",
            "      present: no",
            "Subsystem 33537",
            "  Controller 0",
            "    Battery",
            "      present:            yes",
            "      state:              3",
            "      temperature:        25.00 \u00B0C",
            "      voltage:            4.12 V",
            "      remaining capacity: 1.85",
            "");

    /** What one run printed and how it ended. */
    private record Run(int exit, String out, String err) {
        @Override
        public String toString() {
            return "exit " + exit + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    static Stream<Arguments> showRuns() {
        return Stream.of(
                Arguments.of(List.of(), "raidctl.json"),
                Arguments.of(List.of("show"), "raidctl.json"));
    }

    @ParameterizedTest(name = "raidctl {0}")
    @MethodSource("showRuns")
    void showPrintsTheTree(List<String> args, String machine) throws Exception {
        Run run = raidctl(machine, args);
        assertEquals(0, run.exit(), run::toString);
        assertEquals(TREE, run.out(), run::toString);
        assertEquals("", run.err(), run::toString);
    }

    static Stream<Arguments> failingRuns() {
        return Stream.of(
                Arguments.of("malformed.json", 1, "",
                        "raidctl: cannot open the RAID library session: result code 1 (library initialisation failed)"),
                Arguments.of("battery.json", 1,
                        "  Controller 3\n    Battery: unreadable, result code 17 (battery information unreadable)\n",
                        "some of the information could not be read"),
                Arguments.of("empty.json", 0, "No RAID subsystems found.\n", ""));
    }

    @ParameterizedTest(name = "show on {0}")
    @MethodSource("failingRuns")
    void showReportsWhatItCouldNotRead(String machine, int exit, String out, String err) throws Exception {
        Run run = raidctl(machine, List.of("show"));
        assertEquals(exit, run.exit(), run::toString);
        assertTrue(run.out().contains(out), run::toString);
        assertTrue(run.err().contains(err), run::toString);
    }

    @Test
    void helpVersionAndUsageErrors() throws Exception {
        for (List<String> args : List.of(List.of("--help"), List.of("show", "--help"))) {
            Run run = raidctl(null, args);
            assertEquals(0, run.exit(), run::toString);
            assertTrue(run.out().startsWith("Usage: raidctl" + (args.size() > 1 ? " show" : "")), run::toString);
        }
        Run version = raidctl(null, List.of("--version"));
        assertEquals(0, version.exit(), version::toString);
        assertTrue(version.out().startsWith("raidctl " + Main.Version.NUMBER + "\n"), version::toString);

        Run unknown = raidctl(null, List.of("frobnicate"));
        assertEquals(2, unknown.exit(), unknown::toString);
        assertTrue(unknown.err().contains("frobnicate"), unknown::toString);
    }

    /** Each logical drive command and lines it must print; null machine is the built-in one. */
    static Stream<Arguments> logicalDriveRuns() {
        return Stream.of(
                Arguments.of(null, List.of("ld", "list"), List.of(
                        "Controller 0",
                        "  Logical drive 001: Data",
                        "    activity:      redundancy check: 37 %, running",
                        "    members:       005+007, 006+008 (mirror pairs)",
                        "    RAID level:    10",
                        "  Logical drive 000: Archive",
                        "    RAID level:    50 (2 sub-arrays)",
                        "    activity:      rebuild: 42 %, running",
                        "    write cache:   automatic, now write-back")),
                Arguments.of(null, List.of("ld", "show", "-c", "1", "-d", "1"), List.of(
                        "Logical drive 001: Logs",
                        "  status:        critical",
                        "  size:          931.00 GiB (999653638144 bytes)")),
                // An array created on the built-in machine is listed with what it was created with.
                Arguments.of(null, List.of("ld", "create", "-c", "0", "-l", "1", "-n", "New mirror", "--drives", "10,11",
                        "--size", "100G", "--stripe", "128", "--write-cache", "write-through"), List.of(
                        "Created on controller 0:",
                        "  Logical drive 003: New mirror",
                        "    RAID level:    1",
                        "    size:          100.00 GiB (107374182400 bytes)",
                        "    members:       010, 011",
                        "    stripe size:   128",
                        "    write cache:   write-through",
                        "    read-ahead:    on")),
                Arguments.of("logical.json", List.of("ld", "create", "-c", "0", "-l", "0", "-n", "Stripe", "--drives",
                        "5:0,6:0"), List.of(
                        "  Logical drive 002: Stripe",
                        "    size:          7.62 GiB (8192000000 bytes)")),
                // A started rebuild shows its progress.
                Arguments.of("logical.json", List.of("ld", "start", "rebuild", "-c", "0", "-d", "1", "--drives", "7"),
                        List.of("Logical drive 001: Parity",
                                "  activity:      rebuild: 0 %, running",
                                "  members:       002, 003, 007")),
                Arguments.of("logical.json", List.of("ld", "start", "migration", "-c", "0", "-d", "0", "-l", "5",
                        "--drives", "5"), List.of("  activity:      migration to RAID 5: 0 %, running",
                                "  members:       000, 001, 005")),
                Arguments.of(null, List.of("ld", "pause", "check", "-c", "0", "-d", "1"),
                        List.of("  activity:      redundancy check: 37 %, paused")),
                Arguments.of(null, List.of("ld", "resume", "rebuild", "-c", "1", "-d", "1"), List.of()),
                Arguments.of(null, List.of("ld", "stop", "rebuild", "-c", "1", "-d", "1"),
                        List.of("  activity:      none")),
                Arguments.of("logical.json", List.of("ld", "set", "-c", "0", "-d", "0", "--name", "Boot",
                        "--write-cache", "auto", "--read-ahead", "off"), List.of(
                        "Logical drive 000: Boot",
                        "  write cache:   automatic, now off",
                        "  read-ahead:    off")),
                Arguments.of("logical.json", List.of("ld", "delete", "-c", "0", "-d", "0"),
                        List.of("Deleted logical drive 000 of controller 0.")));
    }

    @ParameterizedTest(name = "raidctl {1}")
    @MethodSource("logicalDriveRuns")
    void logicalDriveCommands(String machine, List<String> args, List<String> lines) throws Exception {
        Run run = raidctl(machine, args);
        boolean resumeOfRunning = args.contains("resume");
        assertEquals(resumeOfRunning ? 1 : 0, run.exit(), run::toString);
        List<String> printed = List.of(run.out().split("\n"));
        for (String line : lines) {
            assertTrue(printed.contains(line), () -> "missing \"" + line + "\"\n" + run);
        }
        if (resumeOfRunning) {
            // Resuming a rebuild that is not paused is refused by the library.
            assertTrue(run.err().startsWith("raidctl: resuming the rebuild on logical drive 001 of controller 1 failed"),
                    run::toString);
        }
    }

    static Stream<Arguments> logicalDriveUsageErrors() {
        return Stream.of(
                Arguments.of(List.of("ld", "stop", "migration", "-c", "0", "-d", "0"), "a migration cannot be stopped"),
                Arguments.of(List.of("ld", "create", "-c", "0", "-l", "1", "-n", "X", "--drives", "1,2", "--size", "lots"),
                        "not a size: lots"),
                Arguments.of(List.of("ld", "create", "-c", "0", "-l", "1", "-n", "X", "--drives", "1,two"),
                        "not a drive"),
                Arguments.of(List.of("ld", "set", "-c", "0", "-d", "0"), "nothing to change"),
                Arguments.of(List.of("ld", "show", "-c", "0"), "Missing required option"),
                Arguments.of(List.of("ld", "start", "defrag", "-c", "0", "-d", "0"), "defrag"));
    }

    @ParameterizedTest(name = "raidctl {0}")
    @MethodSource("logicalDriveUsageErrors")
    void logicalDriveUsageErrorsExitWith2(List<String> args, String message) throws Exception {
        Run run = raidctl("logical.json", args);
        assertEquals(2, run.exit(), run::toString);
        assertTrue(run.err().contains(message), run::toString);
    }

    @Test
    void refusedCreationExitsWith1() throws Exception {
        Run run = raidctl("logical.json", List.of("ld", "create", "-c", "0", "-l", "5", "-n", "X", "--drives", "5,6",
                "--size", "1G"));
        assertEquals(1, run.exit(), run::toString);
        assertTrue(run.err().startsWith("raidctl: creating the array on controller 0 failed: result code "),
                run::toString);
    }

    private static Run raidctl(String machine, List<String> args) throws IOException, InterruptedException {
        Path launcher = Path.of(required("kelvora.raidctl"));
        List<String> command = new ArrayList<>();
        command.add(launcher.toString());
        command.addAll(args);
        ProcessBuilder builder = new ProcessBuilder(command);
        Map<String, String> env = builder.environment();
        env.put("LC_ALL", "C.UTF-8");
        if (machine == null) {
            env.remove("VORMEX_MACHINE");
        } else {
            Path file = Path.of(required("kelvora.machines"), machine);
            assertTrue(Files.isRegularFile(file), file::toString);
            env.put("VORMEX_MACHINE", file.toString());
        }
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<String> out = CompletableFuture.supplyAsync(() -> read(process.getInputStream()));
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        if (!process.waitFor(60, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            fail("raidctl " + args + " did not finish within 60 s");
        }
        return new Run(process.exitValue(), out.join(), err.join());
    }

    private static String read(java.io.InputStream stream) {
        try (stream) {
            return new String(stream.readAllBytes(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    private static String required(String property) {
        String value = System.getProperty(property);
        if (value == null || value.isEmpty()) {
            fail("system property " + property + " is not set; run through CTest");
        }
        return value;
    }
}
