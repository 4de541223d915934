package com.kelvora.raidctl;

import com.kelvora.raidctl.run.Run;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * raidctl and vormexctl as separate processes on one state file
 * (VORMEX_STATE), on the built-in machine. The machine's clock is held at
 * one instant (VORMEX_CLOCK) and moved on with 'vormexctl advance', so that
 * the background operations move exactly as far as a test says.
 */
class SharedStateTest {
    private static final String INSTANT = "1750000000000";

    @TempDir
    Path dir;

    /** What one run printed and how it ended. */
    private record Run(int exit, String out, String err) {
        @Override
        public String toString() {
            return "exit " + exit + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    private Path state() {
        return dir.resolve("state.json");
    }

    private Run raidctl(String... args) throws Exception {
        return run(Path.of(required("kelvora.raidctl")), Map.of("VORMEX_CLOCK", INSTANT), args);
    }

    private Run vormexctl(String... args) throws Exception {
        return run(Path.of(required("kelvora.vormexctl")), Map.of("VORMEX_CLOCK", INSTANT), args);
    }

    private Run ok(Run run) {
        assertEquals(0, run.exit(), run::toString);
        return run;
    }

    private Run run(Path program, Map<String, String> extra, String... args) throws Exception {
        List<String> command = new ArrayList<>();
        command.add(program.toString());
        command.addAll(List.of(args));
        ProcessBuilder builder = new ProcessBuilder(command);
        Map<String, String> env = builder.environment();
        env.put("LC_ALL", "C.UTF-8");
        env.remove("VORMEX_MACHINE");
        env.remove("VORMEX_CLOCK");
        env.put("VORMEX_STATE", state().toString());
        // A null value removes the variable.
        extra.forEach((name, value) -> {
            if (value == null) {
                env.remove(name);
            } else {
                env.put(name, value);
            }
        });
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<String> out = CompletableFuture.supplyAsync(() -> read(process.getInputStream()));
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        if (!process.waitFor(120, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            fail(program.getFileName() + " " + List.of(args) + " did not finish within 120 s");
        }
        return new Run(process.exitValue(), out.join(), err.join());
    }

    @Test
    void anArrayCreatedByOneProcessIsThereForTheNext() throws Exception {
        ok(raidctl("create", "-c", "2", "-l", "1", "--name", "Shared", "--drives", "2,3", "--size", "10G"));
        Run show = ok(raidctl("show"));
        assertTrue(show.out().contains("    Logical drive 1: Shared\n      RAID level: 1\n      size:       10.00 GiB\n"),
                show::toString);
        Run json = ok(raidctl("--json", "ld", "list", "-c", "2"));
        assertTrue(json.out().contains("{\"controller\":2,\"number\":1,\"name\":\"Shared\",\"raid_level\":\"1\","),
                json::toString);
        // The other process deletes it again.
        ok(raidctl("delete", "-c", "2", "-d", "1", "--yes"));
        assertTrue(!ok(raidctl("show")).out().contains("Shared"));
    }

    /**
     * Usage errors that a process finds only by reading the shared machine:
     * an array that does not fit the drives, and an object that is not
     * there. The texts of every usage error are RaidctlTest's.
     */
    static Stream<Arguments> badArguments() {
        return Stream.of(
                Arguments.of(List.of("create", "-c", "2", "-l", "1", "--name", "X", "--drives", "2,3", "--size", "2T"),
                        "a size of 2.00 TiB does not fit: RAID 1 on these drives holds at most 931.00 GiB"),
                Arguments.of(List.of("delete", "-c", "2", "-d", "4"),
                        "no logical drive 4 on controller 2 (logical drives: 0)"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badArguments")
    void badArgumentsGetOneLineAndExit2WithTheMachineUnchanged(List<String> args, String says) throws Exception {
        ok(raidctl("show"));
        byte[] before = Files.readAllBytes(state());
        Run run = raidctl(args.toArray(String[]::new));
        assertEquals(2, run.exit(), run::toString);
        assertEquals("", run.out(), run::toString);
        assertTrue(run.err().startsWith("raidctl: ") && run.err().indexOf('\n') == run.err().length() - 1,
                run::toString);
        assertTrue(run.err().contains(says), run::toString);
        assertArrayEquals(before, Files.readAllBytes(state()), "the state file changed");
    }

    @Test
    void withoutTheVariableBothToolsKeepTheMachineInTheUsersStateFile() throws Exception {
        Map<String, String> env = new HashMap<>();
        env.put("VORMEX_STATE", null);
        env.put("XDG_STATE_HOME", dir.resolve("xdg").toString());
        env.put("VORMEX_CLOCK", INSTANT);
        Path raidctl = Path.of(required("kelvora.raidctl"));
        ok(run(raidctl, env, "create", "-c", "2", "-l", "1", "--name", "Kept", "--drives", "2,3", "--size", "10G"));
        assertTrue(ok(run(raidctl, env, "show")).out().contains("Logical drive 1: Kept"));
        Path kept = dir.resolve("xdg/vormex/machine.json");
        assertTrue(Files.readString(kept).contains("\"name\": \"Kept\""));
        Run status = ok(run(Path.of(required("kelvora.vormexctl")), env, "status"));
        assertTrue(status.out().startsWith("state file   " + kept + " (layout 1, generation "), status::toString);
        assertTrue(ok(run(raidctl, env, "--help")).out().contains("~/.local/state/vormex/machine.json"));
    }

    @Test
    void aReadOnlyStateFileIsShownButNotChanged() throws Exception {
        ok(raidctl("show"));
        // The library makes the file 0600: without write permission it is 0400.
        assertTrue(state().toFile().setWritable(false, false));
        byte[] before = Files.readAllBytes(state());
        assertTrue(ok(raidctl("ld", "show", "-c", "0", "-d", "1")).out().contains("Data"));
        Run set = raidctl("set", "-c", "0", "-d", "1", "--name", "Renamed");
        assertEquals(1, set.exit(), set::toString);
        assertTrue(set.err().contains("vormex: state file " + state() + ": is read-only (mode 0400)"), set::toString);
        assertArrayEquals(before, Files.readAllBytes(state()), "the state file changed");
    }

    @Test
    void aFailedDriveIsRebuiltOntoTheSpareWhileTheClockMovesOn() throws Exception {
        ok(vormexctl("fail-drive", "0", "3"));
        Run critical = ok(raidctl("ld", "show", "-c", "0", "-d", "1"));
        assertTrue(critical.out().contains("  status:        critical\n  activity:      rebuild: 0%, running\n"
                + "  members:       2, 9 (rebuild target), 4\n"), critical::toString);

        // One member's share, 2 TB, at 40 000 MB/s x rebuild rate 80: 62.5 s.
        ok(vormexctl("advance", "30"));
        Run look = raidctl("--json", "watch", "--once", "0", "-d", "1");
        assertEquals(1, look.exit(), look::toString);  // the controller's health: rebuilding, a drive failed
        assertTrue(look.out().contains("\"operations\":[{\"controller\":0,\"logical_drive\":1,\"name\":\"Data\","
                + "\"operation\":\"rebuild\",\"percent\":48,\"state\":\"running\","), look::toString);

        ok(vormexctl("advance", "100"));
        Run done = ok(raidctl("ld", "show", "-c", "0", "-d", "1"));
        assertTrue(done.out().contains("  status:        online\n  activity:      none\n"), done::toString);
        Run events = ok(raidctl("events", "0"));
        int at = 0;
        for (String text : List.of("Physical drive 3 failed", "Logical drive 1 critical",
                "Redundancy check stopped on logical drive 1", "Rebuild started on logical drive 1 onto physical drive 9",
                "Rebuild completed on logical drive 1", "Logical drive 1 online")) {
            int found = events.out().indexOf(text, at);
            assertTrue(found > at, () -> "\"" + text + "\" not in order in\n" + events);
            at = found;
        }
    }

    @Test
    void watchFollowsAnOperationOnTheWallClockUntilItEnds() throws Exception {
        Path machine = dir.resolve("fast.json");
        Files.writeString(machine, "{\"operationSpeed\": 400000, \"controllers\": [{\"physicalDrives\": ["
                + "{\"number\": 0, \"sectors\": 2000000000, \"extents\": [{\"sectors\": 2000000000, \"use\": \"array\","
                + " \"array\": 0}]}],"
                + "\"logicalDrives\": [{\"number\": 0, \"name\": \"Quick\", \"raidLevel\": 0, \"sectors\": 2000000000,"
                + " \"members\": [{\"drive\": 0, \"extent\": 0}],"
                + " \"task\": {\"kind\": \"initialization\", \"startTime\": 1750000000}}]}]}");
        Map<String, String> env = new HashMap<>();
        env.put("VORMEX_MACHINE", machine.toString());
        // 1 TB at 400 000 MB/s x rate 60: about 4 s, so that a loaded machine still sees it running.
        Run run = run(Path.of(required("kelvora.raidctl")), env, "watch", "--interval", "0.2");
        assertEquals(0, run.exit(), run::toString);
        assertTrue(run.out().contains("Z logical drive 0 \"Quick\" initialization ["), run::toString);
        assertTrue(run.out().contains("Z logical drive 0 \"Quick\": initialization finished, optimal\n"), run::toString);
        assertTrue(run.out().endsWith("All background operations have finished.\n"), run::toString);
    }

    private static String read(InputStream stream) {
        try (stream) {
            return new String(stream.readAllBytes(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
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
