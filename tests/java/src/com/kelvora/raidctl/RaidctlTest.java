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
