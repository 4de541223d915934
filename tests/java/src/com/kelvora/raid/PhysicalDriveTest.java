package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;

import org.junit.jupiter.api.Test;

/**
 * Physical drives, extents and enclosures end to end on machines/drives.json.
 *
 * <p>Controller 0 has drives 0 (one extent, member of array 0), 2 (a global
 * spare and a free extent, two bad sectors, a model that fills its field)
 * and 5 (no extents), and enclosure 1. The session lives as long as the JVM,
 * so each test changes a drive of its own.
 */
@Machine("drives.json")
class PhysicalDriveTest {
    private static List<String> discover(String kind) {
        List<String> ids = new ArrayList<>();
        assertEquals(0, Controller.apiDiscover("", "0", kind, ids), kind);
        return ids;
    }

    private static List<String> extents(String drive) {
        List<String> ids = new ArrayList<>();
        assertEquals(0, PhysicalDrive.apiDiscover("", "0", drive, ids), drive);
        return ids;
    }

    private static Hashtable<String, String> attributes(String drive, String... keys) {
        Hashtable<String, String> table = new Hashtable<>();
        for (String key : keys) {
            table.put(key, "?");
        }
        assertEquals(0, PhysicalDrive.apiGetAttribute("", "0", drive, table), drive);
        return table;
    }

    @Test
    void controllerListsItsDrivesAndEnclosures() {
        assertEquals(List.of("000", "002", "005"), discover("PD"));
        assertEquals(List.of("001"), discover("EC"));
        assertEquals(List.of("000"), extents("0"));
        assertEquals(List.of(), extents("5"));
        assertEquals(ResultCode.PHYSICAL_DRIVE_LIST_UNREADABLE, PhysicalDrive.apiDiscover("", "0", "3", new ArrayList<>()));
    }

    @Test
    void fixedAttributesAndTheExtentListingArriveUnasked() {
        Hashtable<String, String> drive = attributes("2", "BSLLog", "driveColour");
        assertEquals("Orvik OV4000NM-2A71XQZ", drive.get("driveModel"));
        assertEquals("PBH7Y110", drive.get("driveSN"));
        assertEquals("4000787030016", drive.get("driveSize"));
        assertEquals("4", drive.get("portNumber"));
        assertEquals("001", drive.get("enclosureID"));
        assertEquals("4", drive.get("carrierIDInEnclosure"));
        assertEquals("1", drive.get("TCQSupport"));
        assertEquals("0", drive.get("writeCacheEnabled"));
        assertEquals("?", drive.get("driveColour"));
        assertEquals(Map.of("ext000:status", "3", "ext001:status", "0", "ext001:startLBA", "3905945600"),
                Map.of("ext000:status", drive.get("ext000:status"), "ext001:status", drive.get("ext001:status"),
                        "ext001:startLBA", drive.get("ext001:startLBA")));
        assertEquals("<BSLLogSet><BSLLog><LBA>0x0000000004d78a87</LBA><Count>0x       1</Count>"
                + "<Status>0x       1</Status><Flags>0x       0</Flags></BSLLog><BSLLog>"
                + "<LBA>0x000000013161bf15</LBA><Count>0x       8</Count><Status>0x       3</Status>"
                + "<Flags>0x       1</Flags></BSLLog></BSLLogSet>", drive.get("BSLLog"));
        assertEquals("0", attributes("5").get("driveStatus"));
        assertEquals(ResultCode.PHYSICAL_DRIVE_UNREADABLE, PhysicalDrive.apiGetAttribute("", "0", "3", new Hashtable<>()));
    }

    @Test
    void splittingFreeingAndDeletingExtents() {
        assertEquals(0, Extend.apiAction("", "0", "2", "1", "extentSplit", "<offset value='1000000000'/>"));
        assertEquals(List.of("000", "001", "002"), extents("2"));
        Hashtable<String, String> second = new Hashtable<>(Map.of("startLBA", "", "size", "", "status", ""));
        assertEquals(0, Extend.apiGetAttribute("", "0", "2", "2", second));
        assertEquals(Map.of("startLBA", "4905945600", "size", String.valueOf((3905945600L - 1000000000L) * 512),
                "status", "0"), second);

        assertEquals(0, Extend.apiAction("", "0", "2", "0", "extentFree", null));
        assertEquals("0", attributes("2").get("ext000:status"));
        assertEquals(0, Extend.apiAction("", "0", "2", "2", "extentDelete", ""));
        assertEquals(0, Extend.apiAction("", "0", "2", "1", "extentDelete", ""));
        assertEquals(List.of("000"), extents("2"));
        assertEquals(String.valueOf(7811891200L * 512), attributes("2").get("ext000:size"));

        // The library refuses an extent the drive does not hold.
        assertTrue(Extend.apiAction("", "0", "2", "5", "extentFree", "") > ResultCode.UNRECOGNISED_KEY);
        assertEquals(ResultCode.UNKNOWN_EXTENT_ACTION, Extend.apiAction("", "0", "2", "0", "extentSplit", ""));
        assertEquals(ResultCode.PHYSICAL_DRIVE_UNREADABLE,
                Extend.apiGetAttribute("", "0", "2", "1", new Hashtable<>(Map.of("size", ""))));
    }

    @Test
    void mediaPatrolAndIdentify() {
        assertEquals(0, PhysicalDrive.apiAction("", "0", "0", "patrolStart", null));
        assertEquals(Map.of("patrolState", "1", "patrolProgress", "0", "identifyState", "0"),
                live("0", "patrolState", "patrolProgress", "identifyState"));
        assertEquals(0, PhysicalDrive.apiAction("", "0", "0", "PATROLPAUSE", ""));
        assertEquals(0, PhysicalDrive.apiAction("", "0", "0", "identifyStart", ""));
        assertEquals(Map.of("patrolState", "2", "identifyState", "1"), live("0", "patrolState", "identifyState"));
        assertTrue(PhysicalDrive.apiAction("", "0", "0", "patrolPause", "") != 0, "pausing a paused patrol");
        assertEquals(ResultCode.UNKNOWN_PHYSICAL_DRIVE_ACTION, PhysicalDrive.apiAction("", "0", "0", "spinDown", ""));
    }

    @Test
    @SuppressWarnings({"rawtypes", "unchecked"})
    void settingsChangeTheDrive() {
        Hashtable raw = new Hashtable();
        raw.put("writeCacheEnabled", "0");
        raw.put("NCQEnabled", 1);  // not a String: passed over
        raw.put(7, "1");
        assertEquals(0, PhysicalDrive.apiSetAttribute("", "0", "5", (Hashtable<String, String>) raw));
        Hashtable<String, String> drive = attributes("5");
        assertEquals("0", drive.get("writeCacheEnabled"));
        assertEquals("1", drive.get("NCQEnabled"));
        assertTrue(PhysicalDrive.apiSetAttribute("", "0", "5", new Hashtable<>(Map.of("TCQEnabled", "1"))) != 0,
                "the drive has no TCQ");
        assertEquals(ResultCode.SETTINGS_OR_ACTION, PhysicalDrive.apiSetAttribute("", "0", "3", new Hashtable<>()));
    }

    @Test
    void enclosureSensors() {
        Hashtable<String, String> table = new Hashtable<>();
        for (String key : List.of("fanSpeed", "fanSpeed1", "fanSpeed2", "temperature", "voltage3", "voltage5",
                "voltage12", "enclosureType", "numberOfCarrier")) {
            table.put(key, "?");
        }
        assertEquals(0, Enclosure.apiGetAttribute("", "0", "1", table));
        assertEquals(Map.of("fanSpeed", "3240", "fanSpeed1", "3180", "fanSpeed2", "", "temperature", "38",
                "voltage3", "3.31", "voltage5", "5.02", "voltage12", "12.08", "enclosureType", "2",
                "numberOfCarrier", "8"), table);
        assertEquals(ResultCode.ENCLOSURE_UNREADABLE, Enclosure.apiGetAttribute("", "0", "0", new Hashtable<>()));
    }

    /** Thrown by the table below. */
    private static final class Refusal extends RuntimeException {
        private static final long serialVersionUID = 1L;
    }

    @Test
    void exceptionFromAFixedAttributePutPropagates() {
        Refusal refusal = new Refusal();
        Hashtable<String, String> table = new Hashtable<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public synchronized String put(String key, String value) {
                if (key.startsWith("ext000:")) {
                    throw refusal;
                }
                return super.put(key, value);
            }
        };
        assertSame(refusal, assertThrows(Refusal.class, () -> PhysicalDrive.apiGetAttribute("", "0", "0", table)));
        assertEquals("Stellan ST500LM", table.get("driveModel"));
        assertEquals("000", attributes("0").get("ext000:arrayID"));
    }

    private static Map<String, String> live(String drive, String... keys) {
        Hashtable<String, String> all = attributes(drive, keys);
        Hashtable<String, String> asked = new Hashtable<>();
        for (String key : keys) {
            asked.put(key, all.get(key));
        }
        return asked;
    }
}
