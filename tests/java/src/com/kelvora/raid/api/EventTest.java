package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.time.Instant;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** What a rebuild-started event tells of the rebuild: its logical drive and the drives it writes onto. */
class EventTest {
    static Stream<Arguments> events() {
        return Stream.of(
                Arguments.of(0x00070000L, 3L, "Rebuild started on logical drive 3 onto physical drive 9", 3, List.of(9)),
                Arguments.of(0x00070000L, 1L, "Rebuild started on logical drive 1 onto physical drive 9, 12", 1,
                        List.of(9, 12)),
                // in place: no drive named
                Arguments.of(0x00070000L, 2L, "Rebuild started on logical drive 2", 2, List.of()),
                // another event of the rebuild, and another kind's text naming a drive
                Arguments.of(0x00070001L, 3L, "Rebuild completed on logical drive 3", -1, List.of()),
                Arguments.of(0x00050006L, 9L, "Physical drive 9 failed onto physical drive 9", -1, List.of()),
                // a number too long for a drive is left out
                Arguments.of(0x00070000L, 4L, "Rebuild started on logical drive 4 onto physical drive 99999999999, 5",
                        4, List.of(5)));
    }

    @ParameterizedTest(name = "{2}")
    @MethodSource("events")
    void rebuildStartedEventsNameTheirTargets(long id, long first, String text, int drive, List<Integer> targets) {
        Event e = new Event(Instant.ofEpochSecond(1), id, Severity.INFORMATION, "", List.of(first, 0L, 0L, 0L, 0L, 0L),
                text);
        assertEquals(drive < 0 ? java.util.OptionalInt.empty() : java.util.OptionalInt.of(drive),
                e.rebuiltLogicalDrive());
        assertEquals(targets, e.rebuildTargets());
    }
}
