package com.kelvora.raidctl;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kelvora.raid.api.RaidLevel;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;

/** The console's limits at their edges, checked before the library is asked. */
class ConsoleLimitsTest {
    private static CommandSpec spec() {
        return new CommandLine(CommandSpec.create()).getCommandSpec();
    }

    @ParameterizedTest(name = "RAID {0}, {1} drives, {2} sub-arrays: {3}")
    @MethodSource("com.kelvora.raid.api.LevelTable#rows")
    void levelsTakeTheDrivesOfTheTable(String level, int drives, int subArrays, boolean accepted) {
        String refusal = Checks.layout(RaidLevel.ofUserName(level), drives, subArrays);
        if (accepted) {
            assertNull(refusal);
        } else {
            assertTrue(refusal != null && refusal.startsWith("RAID " + level + " "), refusal);
            assertTrue(refusal.contains(Integer.toString(drives)), refusal);
        }
    }

    /** Name (bytes of UTF-8), stripe (KiB) and sector size (bytes) at their edges; an empty refusal accepts. */
    @ParameterizedTest(name = "name of {0} bytes, stripe {1}, sector size {2}")
    @CsvSource(delimiter = '|', value = {
        "1  | 4    | 512  | ''",
        "32 | 2048 | 4096 | ''",
        "33 | 64   | 512  | --name is 33 bytes long: a logical drive's name holds at most 32 bytes (UTF-8)",
        "0  | 64   | 512  | --name is empty: give the array a name of 1 to 32 bytes",
        "8  | 2    | 512  | --stripe 2: the stripe is a power of two from 4 to 2048 KiB",
        "8  | 4096 | 512  | --stripe 4096: the stripe is a power of two",
        "8  | 48   | 512  | --stripe 48: the stripe is a power of two",
        "8  | 64   | 256  | --sector-size 256: the sector size is 512, 1024, 2048 or 4096 bytes",
        "8  | 64   | 8192 | --sector-size 8192: the sector size is 512",
        "8  | 64   | 1536 | --sector-size 1536: the sector size is 512",
    })
    void namesStripesAndSectorSizesAtTheirEdges(int nameBytes, int stripe, int sectorSize, String refusal) {
        String name = "\u00e9".repeat(nameBytes / 2) + "n".repeat(nameBytes % 2);
        assertEquals(nameBytes, name.getBytes(java.nio.charset.StandardCharsets.UTF_8).length);
        if (refusal.isEmpty()) {
            LogicalDriveCommand.refuseLayout(spec(), name, stripe, sectorSize);
        } else {
            String message = assertThrows(CommandLine.ParameterException.class,
                    () -> LogicalDriveCommand.refuseLayout(spec(), name, stripe, sectorSize)).getMessage();
            assertTrue(message.startsWith(refusal), message);
        }
    }
}
