package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;

import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilderFactory;

import org.w3c.dom.Element;
import org.w3c.dom.NodeList;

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

    /**
     * Any name the drive takes, the event log stays a document an XML parser
     * reads: what XML 1.0 does not allow comes out as U+FFFD, a carriage
     * return as a character reference the parser turns back into one.
     */
    @Test
    void eventLogIsWellFormedWhateverTheDriveIsCalled() throws Exception {
        String[][] rows = {
            // name set, name the log's last event carries (null: the name is refused)
            {"tab\tnewline\ncr\r", "tab\tnewline\ncr\r"},
            {"nul-free \u0001\u0008\u000B\u000C\u001B\u001F", "nul-free \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
            {"del \u007F nel \u0085", "del \u007F nel \u0085"},
            {"non-characters \uFFFE \uFFFF", "non-characters \uFFFD \uFFFD"},
            {"allowed \uFFFD \uFDD0 \uD7FF \uE000", "allowed \uFFFD \uFDD0 \uD7FF \uE000"},
            {"astral \uD83D\uDE00 \uDBFF\uDFFF", "astral \uD83D\uDE00 \uDBFF\uDFFF"},
            {"markup <&\"'>]]>", "markup <&\"'>]]>"},
            {"lone high \uD800", null},
            {"lone low \uDC00", null},
        };
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
        factory.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
        List<String> problems = new ArrayList<>();
        for (String[] row : rows) {
            int answer = LogicalDrive.apiSetAttribute("", CONTROLLER, "001",
                    new Hashtable<>(Map.of("driveName", row[0])));
            String xml = Controller.getEvents("", CONTROLLER);
            Element set;
            try {
                set = factory.newDocumentBuilder()
                        .parse(new ByteArrayInputStream(xml.getBytes(StandardCharsets.UTF_8))).getDocumentElement();
            } catch (org.xml.sax.SAXException e) {
                problems.add(escaped(row[0]) + ": " + e.getMessage());
                continue;
            }
            NodeList names = set.getElementsByTagName("arrayName");
            String last = names.item(names.getLength() - 1).getTextContent();
            if (row[1] == null) {
                if (answer != ResultCode.SETTINGS_OR_ACTION) {
                    problems.add(escaped(row[0]) + ": answered " + answer);
                }
            } else if (answer != 0 || !row[1].equals(last)) {
                problems.add(escaped(row[0]) + ": answered " + answer + ", logged " + escaped(last));
            }
        }
        assertEquals(0, LogicalDrive.apiSetAttribute("", CONTROLLER, "001",
                new Hashtable<>(Map.of("driveName", "Parity"))));
        assertEquals(List.of(), problems);
    }

    private static String escaped(String s) {
        StringBuilder out = new StringBuilder();
        for (char c : s.toCharArray()) {
            out.append(c >= 0x20 && c < 0x7F ? String.valueOf(c) : String.format("\\u%04X", (int) c));
        }
        return out.toString();
    }
}
