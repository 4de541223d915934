package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;

import org.junit.jupiter.api.Test;

/**
 * Logical drives through the peer classes on machines/logical.json: a RAID 1
 * "Mirror" (000) on drives 0 and 1, a critical RAID 5 "Parity" (001) on drives
 * 2, 3 and the failed drive 4, free drives 5 and 6 and a global spare 7.
 * Each test uses drives no other test touches.
 */
@Machine("logical.json")
class LogicalDriveTest {
    private static final String CONTROLLER = "0";

    private static String param(String name, String value) {
        return "<" + name + " value='" + value + "'/>";
    }

    private static List<String> logicalDrives() {
        List<String> ids = new ArrayList<>();
        assertEquals(0, Controller.apiDiscover("", CONTROLLER, "LD", ids));
        return ids;
    }

    private static Map<String, String> attributes(String drive, String... keys) {
        Hashtable<String, String> table = new Hashtable<>();
        for (String key : keys) {
            table.put(key, "?");
        }
        assertEquals(0, LogicalDrive.apiGetAttribute("", CONTROLLER, drive, table), "drive " + drive);
        return table;
    }

    @Test
    void createdArrayIsListedWithWhatItWasCreatedWith() {
        String params = param("arrayName", "Created here") + param("raidLevel", "1") + param("sectorSize", "512")
                + param("stripeBlockSize", "128") + param("writeCache", "4") + param("gigabyteBoundary", "0")
                + param("initMethod", "0") + param("arraySize", "1024000000")
                + "<physicalDrive value='5'/><physicalDrive value='6'/>";
        assertEquals(0, Controller.apiAction("33537", CONTROLLER, "logicalDriveCreateBySize", params));
        List<String> ids = logicalDrives();
        assertEquals(List.of("000", "001", "002"), ids);

        Map<String, String> created = attributes("002", "driveName", "raidLevel", "driveSize", "stripeSize",
                "drivesInLogicalDrive", "driveStatus", "driverWriteCache");
        assertEquals(Map.of("driveName", "Created here", "raidLevel", "1", "driveSize", "1024000000",
                "stripeSize", "128", "drivesInLogicalDrive", "005,006,", "driveStatus", "1",
                "driverWriteCache", "4"), created);

        assertEquals(0, LogicalDrive.apiAction("", CONTROLLER, "002", "logicalDriveDelete", null));
        assertEquals(List.of("000", "001"), logicalDrives());
    }

    @Test
    void startedRebuildShowsItsProgress() {
        assertEquals("2", attributes("001", "driveStatus").get("driveStatus"));
        assertEquals(0, LogicalDrive.apiAction("", CONTROLLER, "1", "rebuildStart",
                "<physicalDrive value='7' extent='0'/>"));
        Map<String, String> rebuilding = attributes("001", "driveActivity", "driveActivityState", "rebuildProgress",
                "drivesInLogicalDrive");
        assertEquals(Map.of("driveActivity", "2", "driveActivityState", "1", "rebuildProgress", "0",
                "drivesInLogicalDrive", "002,003,007,"), rebuilding);

        assertEquals(0, LogicalDrive.apiAction("", CONTROLLER, "1", "rebuildPause", ""));
        assertEquals("2", attributes("001", "driveActivityState").get("driveActivityState"));
        assertEquals(0, LogicalDrive.apiAction("", CONTROLLER, "1", "rebuildResume", ""));
        assertEquals("1", attributes("001", "driveActivityState").get("driveActivityState"));
    }

    @Test
    void settingsAreWrittenAndReadBack() {
        Hashtable<String, String> change = new Hashtable<>(Map.of(
                "driveName", "Mirror two", "driverWriteCache", "8", "readAhead", "0"));
        assertEquals(0, LogicalDrive.apiSetAttribute("", CONTROLLER, "000", change));
        assertEquals(Map.of("driveName", "Mirror two", "driverWriteCache", "8", "driverWriteCacheAutoSwitch", "1",
                "readAhead", "0"),
                attributes("000", "driveName", "driverWriteCache", "driverWriteCacheAutoSwitch", "readAhead"));

        // A name longer than the settings record holds is refused, nothing changes.
        Hashtable<String, String> tooLong = new Hashtable<>(Map.of("driveName", "n".repeat(99), "readAhead", "1"));
        assertEquals(ResultCode.SETTINGS_OR_ACTION, LogicalDrive.apiSetAttribute("", CONTROLLER, "000", tooLong));
        assertEquals("0", attributes("000", "readAhead").get("readAhead"));
    }

    @Test
    void unknownKeysAndActions() {
        Hashtable<String, String> table = new Hashtable<>(Map.of("raidLevel", "?", "driveColour", "?"));
        assertEquals(ResultCode.UNRECOGNISED_KEY, LogicalDrive.apiGetAttribute("", CONTROLLER, "000", table));
        assertEquals("1", table.get("raidLevel"));
        assertEquals("", table.get("driveColour"));

        assertEquals(ResultCode.UNKNOWN_LOGICAL_DRIVE_ACTION,
                LogicalDrive.apiAction("", CONTROLLER, "000", "defragment", ""));
        assertEquals(ResultCode.SETTINGS_OR_ACTION, Controller.apiAction("", CONTROLLER, "logicalDriveDelete", ""));
        // The library refuses what it cannot do, with a status of its own.
        int refused = LogicalDrive.apiAction("", CONTROLLER, "000", "migrationStart", param("raidLevel", "7"));
        assertNotEquals(0, refused);
        assertFalse(ResultCode.describe(refused).isEmpty());
    }
}
