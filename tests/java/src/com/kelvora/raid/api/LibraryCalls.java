package com.kelvora.raid.api;

import java.util.LinkedHashMap;
import java.util.Map;

/** The replacement library's call counts (tests/java/native/call_counts.cpp). */
final class LibraryCalls {
    static {
        System.loadLibrary("raidtestcalls");
    }

    /** Every function a read of a controller and its objects may call. */
    static final String[] READS = {"i2_getBatteryInfo", "i2_getControllerInfo", "i2_getDriverInfo",
        "i2_getBuzzerStatus", "i2_getIgnoreEventList", "i2_getControllerSettings", "i2_getPortALPE",
        "i2_getPortHotPlug", "i2_getDataTransferSpeedTX", "i2_getHBAEvents", "i2_getLogDrvInfo",
        "i2_getLogDrvSettings", "i2_getPhyDrvInfo", "i2_getPhyDrvSettings", "i2_getHBAMediaPatrolProgress",
        "i2_getPhyDrvLocateStatus", "i2_getHBABSL", "i2_getDataTransferSpeed", "i2_getEnclosureInfo",
        "i2_getEnclosureStatus", "i2_getRebuildProgress", "i2_getRedundancyCheckProgress",
        "i2_getMigrationProgress", "i2_getLogDrvInitProgress"};

    private LibraryCalls() {
    }

    /** Calls of {@code function} since the library's last reset; -1 for a name it does not know. */
    static native long count(String function);

    /** The calls of each of {@link #READS} that {@code body} makes, those it does not call left out. */
    static Map<String, Long> of(Runnable body) {
        long[] before = new long[READS.length];
        for (int i = 0; i < READS.length; i++) {
            before[i] = count(READS[i]);
        }
        body.run();
        Map<String, Long> made = new LinkedHashMap<>();
        for (int i = 0; i < READS.length; i++) {
            long n = count(READS[i]) - before[i];
            if (n != 0) {
                made.put(READS[i], n);
            }
        }
        return made;
    }
}
