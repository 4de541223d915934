package com.kelvora.raid.api;

import java.util.stream.Stream;
import org.junit.jupiter.params.provider.Arguments;

/**
 * Which member and sub-array counts each RAID level takes, at the edges:
 * RAID 1 exactly 2; RAID 5 from 3, RAID 6 from 4; RAID 10 an even number
 * from 4; RAID 50 at least 2 sub-arrays of at least 3 members, RAID 60 of
 * at least 4, every sub-array the same size. The typed API's and the
 * console's checks both read it.
 */
public final class LevelTable {
    private LevelTable() {
    }

    /** The rows: level (user name), members, sub-arrays, accepted. */
    public static Stream<Arguments> rows() {
        Object[][] rows = {
            {"0", 1, 2, true}, {"0", 16, 2, true},
            {"1", 2, 2, true}, {"1", 1, 2, false}, {"1", 3, 2, false},
            {"5", 3, 2, true}, {"5", 2, 2, false},
            {"6", 4, 2, true}, {"6", 3, 2, false},
            {"10", 4, 2, true}, {"10", 6, 2, true}, {"10", 3, 2, false}, {"10", 5, 2, false},
            {"50", 6, 2, true}, {"50", 5, 2, false}, {"50", 7, 2, false}, {"50", 9, 3, true},
            {"50", 8, 4, false}, {"50", 6, 1, false}, {"50", 6, 3, false},
            {"60", 8, 2, true}, {"60", 7, 2, false}, {"60", 9, 2, false}, {"60", 12, 3, true},
            {"60", 8, 4, false}, {"60", 8, 1, false}, {"60", 16, 4, true},
        };
        return Stream.of(rows).map(Arguments::of);
    }
}
