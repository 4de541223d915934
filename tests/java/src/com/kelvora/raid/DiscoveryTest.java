package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

import org.junit.jupiter.api.Test;

/**
 * Subsystem numbers and controller grouping on machines/discovery.json.
 *
 * <p>Controllers (index: device id / subsystem id / driver variant):
 * 0: 0x8350/0x336/1, 1: 0x3515/0/0, 2: 0x8350/0x336/1, 3: 0xF350/0x336/5,
 * 4: 0x3515/0/10000, 5: 0x8350/0/9999, 6: 0x8350/0x336/0, 7: 0x8350/0x336/65535.
 */
@Machine("discovery.json")
class DiscoveryTest {
    /** Subsystem number to its controllers. */
    private static final Map<String, List<String>> EXPECTED = new TreeMap<>(Map.of(
            "33537", List.of("0", "2"),   // 0x8350 with 0x336 reads as 0x8300, plus variant 1
            "13589", List.of("1", "4"),   // 0x3515; variant 10000 is not added
            "62213", List.of("3"),        // 0xF350 with 0x336 reads as 0xF300, plus 5
            "43615", List.of("5"),        // 0x8350 without 0x336 is kept, plus 9999
            "33536", List.of("6", "7"))); // variant 0 and 65535 add nothing

    @Test
    void listsEachSubsystemOnceAndGroupsItsControllers() {
        List<String> subsystems = new ArrayList<>();
        assertEquals(0, Host.apiDiscover(subsystems));
        assertEquals(subsystems.size(), new HashSet<>(subsystems).size(), "listed twice: " + subsystems);
        assertEquals(EXPECTED.keySet(), new HashSet<>(subsystems));

        Map<String, List<String>> groups = new TreeMap<>();
        for (String subsystem : subsystems) {
            List<String> controllers = new ArrayList<>();
            assertEquals(0, Subsystem.apiDiscover(subsystem, controllers), "subsystem " + subsystem);
            controllers.sort((a, b) -> Integer.compare(Integer.parseInt(a), Integer.parseInt(b)));
            groups.put(subsystem, controllers);
        }
        assertEquals(EXPECTED, groups);
    }

    @Test
    void subsystemThatNoControllerHasListsNothing() {
        // Every controller was read; the result is the status of the last read.
        List<String> controllers = new ArrayList<>();
        assertEquals(ResultCode.SUCCESS, Subsystem.apiDiscover("12345", controllers));
        assertTrue(controllers.isEmpty(), controllers::toString);
    }
}
