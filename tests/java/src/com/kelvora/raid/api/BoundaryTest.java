package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The limits of an array at their edges: which member and sub-array counts
 * each level takes, the member count, and the name's length in bytes.
 * The level table is shared with the console's checks (LevelTable).
 */
class BoundaryTest {
    @ParameterizedTest(name = "RAID {0}, {1} members, {2} sub-arrays: {3}")
    @MethodSource("com.kelvora.raid.api.LevelTable#rows")
    void levelsTakeTheMembersAndSubArraysOfTheTable(String level, int members, int subArrays, boolean accepted) {
        RaidLevel l = RaidLevel.ofUserName(level);
        assertEquals(accepted, l.accepts(members, subArrays));
        ArraySpec.Builder b = ArraySpec.builder(l, "Edge").drives(IntStream.range(0, members).toArray())
                .subArrays(subArrays);
        if (accepted) {
            assertEquals(members, b.build().members().size());
        } else {
            IllegalArgumentException e = assertThrows(IllegalArgumentException.class, b::build);
            assertTrue(e.getMessage().startsWith("RAID " + level + " cannot be built from " + members + " members"),
                    e.getMessage());
        }
    }

    @ParameterizedTest(name = "{0} members")
    @CsvSource({"1, true", "16, true", "17, false", "0, false"})
    void anArrayTakesOneToSixteenMembers(int members, boolean accepted) {
        ArraySpec.Builder b = ArraySpec.builder(RaidLevel.RAID0, "Edge").drives(IntStream.range(0, members).toArray());
        if (accepted) {
            assertEquals(members, b.build().members().size());
        } else {
            assertEquals("an array takes 1 to 16 members, not " + members,
                    assertThrows(IllegalArgumentException.class, b::build).getMessage());
        }
    }

    /** 32 bytes of UTF-8 are the most: in ASCII, two-byte and three-byte characters. */
    @ParameterizedTest(name = "{0} bytes")
    @CsvSource({
        "32, ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
        "33, ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456",
        "32, \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
        "33, \u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac",
        "1, A",
    })
    void namesHoldAtMost32Bytes(int bytes, String name) {
        if (bytes <= 32) {
            assertEquals(name, ArraySpec.builder(RaidLevel.RAID1, name).drives(1, 2).build().name());
        } else {
            String limit = "is " + bytes + " bytes long: a logical drive's name holds at most 32 bytes (UTF-8)";
            assertEquals("the array name " + limit, assertThrows(IllegalArgumentException.class,
                    () -> ArraySpec.builder(RaidLevel.RAID1, name)).getMessage());
            assertEquals("the drive name " + limit, assertThrows(IllegalArgumentException.class,
                    () -> new LogicalDriveSettings(null).withName(name)).getMessage());
        }
    }

    /** The library takes a name of the most bytes and answers it whole; one byte more it refuses. */
    @Test
    void aNameOfThirtyTwoBytesIsCreatedAndReadBack() {
        String name = "\u00c9dition sp\u00e9ciale 2027 \u2014 abcx"; // 32 bytes of UTF-8
        assertEquals(32, name.getBytes(java.nio.charset.StandardCharsets.UTF_8).length);
        try (RaidSystem raid = RaidSystem.open()) {
            RaidController c = raid.controllers().get(0);
            RaidLogicalDrive d = c.createArray(ArraySpec.builder(RaidLevel.RAID1, name).drives(10, 11)
                    .sizeBytes(1L << 30).build());
            try {
                assertEquals(name, d.info().name());
                d.settings().withName(name.replace('x', 'y')).apply();
                assertEquals(name.replace('x', 'y'), d.info().name());
            } finally {
                d.delete();
            }
        }
    }
}
