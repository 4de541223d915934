package com.kelvora.raidctl;

import com.kelvora.raidctl.render.Units;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Mistakes the library would refuse in its own words are refused by raidctl
 * first, with exit 2, a message saying what is accepted, and the machine as
 * it was; what the library still refuses exits 1 with the reason in context
 * and its code. Each case runs on the built-in machine with drive 11 of
 * controller 0 failed (a name of 29 characters can be 33 bytes), off a
 * terminal, so nothing is confirmed without --yes.
 */
class RefusalTest {
    private static final List<String> CREATE = List.of("create", "-c", "0", "-l", "1", "--size", "10G");

    /** A create command line: name Demo and drives 10 and 9 unless given. */
    private static List<String> create(String... more) {
        List<String> args = new java.util.ArrayList<>(CREATE);
        args.addAll(List.of(more));
        if (!args.contains("--name")) {
            args.addAll(List.of("--name", "Demo"));
        }
        if (!args.contains("--drives")) {
            args.addAll(List.of("--drives", "10,9"));
        }
        return args;
    }

    static Stream<Arguments> mistakes() {
        return Stream.of(
                Arguments.of(create("--drives", "10,11"), 2, "physical drive 11 has failed: build the array from working"),
                Arguments.of(create("--name", ""), 2, "--name is empty: give the array a name of 1 to 32 bytes"),
                Arguments.of(create("--name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"), 2,
                        "--name is 33 bytes long: a logical drive's name holds at most 32 bytes (UTF-8)"),
                Arguments.of(create("--name", "Zw\u00f6lf Zeichen \u00fcber Gr\u00f6\u00dfe12345"), 2, "--name is 33 bytes long"),
                Arguments.of(create("--stripe", "3"), 2, "--stripe 3: the stripe is a power of two from 4 to 2048 KiB"),
                Arguments.of(create("--sector-size", "123"), 2,
                        "--sector-size 123: the sector size is 512, 1024, 2048 or 4096 bytes"),
                Arguments.of(create("--init", "9"), 2, "--init 9: the initialization method is 0 (none) to 8"),
                Arguments.of(List.of("set", "-c", "0", "-d", "0", "--name", "N".repeat(33)), 2,
                        "--name is 33 bytes long: a logical drive's name holds at most 32 bytes"),
                Arguments.of(List.of("extent", "split", "0", "10", "0", "--offset", "100XB"), 2,
                        "--offset: '100XB' is not a size: give a number and a unit"),
                // Drive 10's free space split into the 4 extents controller 0 keeps per disk.
                Arguments.of(List.of("split:0:10", "create", "-c", "0", "-l", "0", "--name", "Demo", "--drives", "10",
                        "--size", "10G"), 2, "physical drive 10 already has 4 extents, the most controller 0 keeps"),
                Arguments.of(List.of("start", "migration", "-c", "0", "-d", "0", "-l", "5"), 2,
                        "logical drive 0 has 2 members: RAID 5 takes at least 3 drives, not 2"),
                Arguments.of(List.of("start", "migration", "-c", "0", "-d", "0", "-l", "1"), 2,
                        "logical drive 0 is RAID 1 already"),
                // Pausing, resuming or stopping what does not run so.
                Arguments.of(List.of("pause", "check", "-c", "0", "-d", "0"), 2,
                        "nothing to pause: logical drive 0 of controller 0 runs no check (activity: none)"),
                Arguments.of(List.of("resume", "check", "-c", "0", "-d", "1"), 2,
                        "nothing to resume: logical drive 1 of controller 0 has its check running, not paused"),
                Arguments.of(List.of("stop", "rebuild", "-c", "0", "-d", "1"), 2,
                        "nothing to stop: logical drive 1 of controller 0 runs no rebuild (activity: redundancy check"),
                // What loses data or redundancy needs --yes off a terminal.
                Arguments.of(List.of("delete", "-c", "0", "-d", "2"), 2,
                        "not done: to delete logical drive 2 \"Scratch\" of controller 0 (the data on it is lost),"
                                + " pass --yes"),
                Arguments.of(List.of("start", "migration", "-c", "0", "-d", "0", "-l", "0"), 2,
                        "from RAID 1 to RAID 0 (it keeps no redundancy: one failed drive loses its data), pass --yes"),
                Arguments.of(List.of("extent", "free", "-c", "0", "-p", "9", "-e", "0"), 2,
                        "to free extent 0 of physical drive 9, a global spare (the arrays of controller 0 lose this"
                                + " spare), pass --yes"),
                // Settings that risk data or redundancy need --yes off a terminal, saying what they risk.
                Arguments.of(List.of("configure", "0", "smart=off"), 2, "not done: to turn smart off on controller 0"
                        + " (the drives' SMART checks stop: a drive about to fail is no longer reported), pass --yes"),
                Arguments.of(List.of("configure", "-c", "1", "buzzer=off", "auto-rebuild=off"), 2,
                        "to turn auto-rebuild off on controller 1 (a failed member is no longer rebuilt onto a spare on"
                                + " its own"),
                Arguments.of(List.of("create", "-c", "2", "-l", "1", "--name", "Fast2", "--drives", "2,3", "--size", "1G",
                        "--write-cache", "write-back"), 2, "to create the array with a write-back cache on controller 2,"
                        + " which has no battery (write-back without a battery loses the cached writes on a power"
                        + " failure), pass --yes"),
                // The library's refusals, with the reason the machine shows.
                Arguments.of(List.of("split:0:10", "extent", "spare", "0", "10", "0", "-d", "0"), 1,
                        "cannot make spare extent 0 of physical drive 10 on controller 0: extent 0 of physical drive 10"
                                + " is too small (100.00 GB for a 465.00 GiB mirror of logical drive 0), result code 8202"),
                Arguments.of(List.of("start", "check", "-c", "0", "-d", "1"), 1,
                        "starting the check on logical drive 1 of controller 0 failed: logical drive 1 is busy"
                                + " (redundancy check: 37%, running), result code 8201 (library status 0x2009"),
                Arguments.of(List.of("start", "rebuild", "-c", "0", "-d", "0", "--drives", "10"), 1,
                        "logical drive 0 is online, activity none, result code 8202 (library status 0x200A"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("mistakes")
    void refusedBeforeAnythingChanges(List<String> args, int exit, String message, @TempDir Path dir)
            throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.vormexctl(state, "fail-drive", "0", "11");
        RaidctlJsonTest.vormexctl(state, "speed", "0");  // the running operations hold still
        List<String> command = args;
        if (args.get(0).startsWith("split:")) {
            String[] at = args.get(0).split(":");
            for (int extent = 0; extent < 3; extent++) {
                RaidctlJsonTest.Run split = RaidctlJsonTest.raidctl(null, state, "C.UTF-8",
                        List.of("extent", "split", at[1], at[2], Integer.toString(extent), "--offset", "100GB"));
                assertEquals(0, split.exit(), split::toString);
            }
            command = args.subList(1, args.size());
        }
        String before = RaidctlJsonTest.vormexctl(state, "show");
        RaidctlJsonTest.Run run = RaidctlJsonTest.raidctl(null, state, "C.UTF-8", command);
        assertEquals(exit, run.exit(), run::toString);
        assertTrue(run.err().contains(message), run::toString);
        assertEquals(before, RaidctlJsonTest.vormexctl(state, "show"), "the machine changed");
    }

    /**
     * A controller that keeps at most two logical drives takes a second one,
     * then refuses a third before the library is asked, also under --json.
     */
    @Test
    void aControllerAtItsMostLogicalDrivesRefusesAnother(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.Run room = RaidctlJsonTest.raidctl("full.json", state, "C.UTF-8", List.of("create", "-c", "0",
                "-l", "1", "--name", "Two", "--drives", "2,3", "--size", "100M", "--write-cache", "write-through"));
        assertEquals(0, room.exit(), room::toString);
        List<String> third = List.of("create", "-c", "0", "-l", "1", "--name", "Three", "--drives", "4,5", "--size", "100M",
                "--write-cache", "write-through");
        RaidctlJsonTest.Run full = RaidctlJsonTest.raidctl("full.json", state, "C.UTF-8", third);
        assertEquals(2, full.exit(), full::toString);
        assertEquals("raidctl: controller 0 already has 2 logical drives, the most it keeps: delete one first"
                + " (see 'raidctl create --help')\n", full.err());
        RaidctlJsonTest.Run json = RaidctlJsonTest.raidctl("full.json", state, "C.UTF-8",
                Stream.concat(third.stream(), Stream.of("--json")).toList());
        assertEquals("{\"format_version\":2,\"command\":\"create\",\"error\":{\"what\":\"create\",\"code\":-1,"
                + "\"message\":\"controller 0 already has 2 logical drives, the most it keeps: delete one first\","
                + "\"exit_status\":2}}\n", json.out());
    }

    /** On a terminal (made by script(1)) delete asks; only a yes deletes. */
    @ParameterizedTest(name = "answer {0}")
    @CsvSource({"n, 2", "'', 2", "y, 0"})
    void asksOnATerminal(String answer, int exit, @TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        ProcessBuilder builder = new ProcessBuilder("script", "-qec",
                RaidctlJsonTest.required("kelvora.raidctl") + " delete -c 0 -d 2", "/dev/null")
                .redirectErrorStream(true);
        builder.environment().put("VORMEX_STATE", state.toString());
        builder.environment().put("LC_ALL", "C.UTF-8");
        builder.environment().remove("VORMEX_MACHINE");
        Process p = builder.start();
        try (var in = p.getOutputStream()) {
            in.write((answer + "\n").getBytes(java.nio.charset.StandardCharsets.UTF_8));
        }
        String out = new String(p.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        assertTrue(p.waitFor(60, java.util.concurrent.TimeUnit.SECONDS), out);
        assertEquals(exit, p.exitValue(), out);
        assertTrue(out.contains("delete logical drive 2 \"Scratch\" of controller 0: the data on it is lost. Go ahead?"
                + " [y/N]"), out);
        assertEquals(exit != 0, RaidctlJsonTest.vormexctl(state, "show").contains("\"name\": \"Scratch\""), out);
    }

    /** GB counts in 10^9, GiB and G in 2^30, in every command that takes a size. */
    @ParameterizedTest(name = "{0}")
    @CsvSource({
        "100GB, 100000000000", "100gb, 100000000000", "100GiB, 107374182400", "100G, 107374182400",
        "1.5TB, 1500000000000", "1.5T, 1649267441664", "4kB, 4000", "4KiB, 4096", "4k, 4096", "2MB, 2000000",
        "2MiB, 2097152", "1TiB, 1099511627776", "512, 512", "512B, 512", "8s, 4096", "0, 0", "0.5KiB, 512",
        "1.0001, 2"})
    void oneSizeGrammar(String text, long bytes) {
        assertEquals(bytes, Units.parseBytes(text));
    }

    @ParameterizedTest(name = "[{index}] {0}")
    @CsvSource({"lots", "100 XB", "-5G", "1.2.3G", "G", "''", "99999999999TB"})
    void notSizes(String text) {
        assertThrows(IllegalArgumentException.class, () -> Units.parseBytes(text));
    }

    @Test
    void createAndSplitReadSizesAlike(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.Run split = RaidctlJsonTest.raidctl(null, state, "C.UTF-8",
                List.of("extent", "split", "-c", "0", "-p", "11", "-e", "1", "--offset", "100GB"));
        assertTrue(split.out().contains("1: 100.00 GB (195312500 sectors) from LBA 975175680, free"), split::toString);
        RaidctlJsonTest.Run create = RaidctlJsonTest.raidctl(null, state, "C.UTF-8",
                List.of("create", "-c", "0", "-l", "1", "--name", "Demo", "--drives", "10,11", "--size", "100GB"));
        assertTrue(create.out().contains("size:          93.13 GiB (100000000000 bytes)"), create::toString);
        // With --yes the array goes without a question.
        RaidctlJsonTest.Run delete = RaidctlJsonTest.raidctl(null, state, "C.UTF-8",
                List.of("delete", "-c", "0", "-d", "3", "--yes"));
        assertEquals(0, delete.exit(), delete::toString);
        assertTrue(delete.out().contains("Deleted logical drive 3 of controller 0."), delete::toString);
    }
}
