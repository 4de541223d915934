package com.kelvora.raidctl;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Mistakes the library would refuse in its own words are refused by raidctl
 * first, with exit 2, a message saying what is accepted, and the machine as
 * it was (drive 11 of controller 0 has failed beforehand; a name of 29 characters can be 33 bytes).
 */
class RefusalTest {
    static Stream<Arguments> mistakes() {
        return Stream.of(
                Arguments.of(List.of("--drives", "10,11"), "physical drive 11 has failed: build the array from working"),
                Arguments.of(List.of("-n", ""), "--name is empty: give the array a name of 1 to 32 bytes"),
                Arguments.of(List.of("-n", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"),
                        "--name is 33 bytes long: a logical drive's name holds at most 32 bytes (UTF-8)"),
                Arguments.of(List.of("-n", "Zw\u00f6lf Zeichen \u00fcber Gr\u00f6\u00dfe12345"),
                        "--name is 33 bytes long"),
                Arguments.of(List.of("--stripe", "3"), "--stripe 3: the stripe is a power of two from 4 to 2048 KiB"),
                Arguments.of(List.of("--sector-size", "123"),
                        "--sector-size 123: the sector size is 512, 1024, 2048 or 4096 bytes"));
    }

    @ParameterizedTest(name = "create {0}")
    @MethodSource("mistakes")
    void refusedBeforeAnythingChanges(List<String> change, String message, @TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.vormexctl(state, "fail-drive", "0", "11");
        RaidctlJsonTest.vormexctl(state, "speed", "0");  // the running operations hold still
        String before = RaidctlJsonTest.vormexctl(state, "show");
        List<String> args = new ArrayList<>(List.of("create", "-c", "0", "-l", "1", "--size", "10G"));
        args.addAll(change);
        if (!change.contains("-n")) {
            args.addAll(List.of("-n", "Demo"));
        }
        if (!change.contains("--drives")) {
            args.addAll(List.of("--drives", "10,9"));
        }
        RaidctlJsonTest.Run run = RaidctlJsonTest.raidctl(null, state, "C.UTF-8", args);
        assertEquals(2, run.exit(), run::toString);
        assertTrue(run.err().contains(message), run::toString);
        assertEquals(before, RaidctlJsonTest.vormexctl(state, "show"), "the machine changed");
    }
}
