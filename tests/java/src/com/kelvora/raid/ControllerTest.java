package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilderFactory;

import org.junit.jupiter.api.Test;
import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;

/**
 * Subsystems and controllers through the peer classes, on
 * machines/controller.json: controllers 0 and 1 are one model (subsystem
 * 33536), controller 2 another (13593). Settings are changed on controller 1
 * only, so the other tests may run in any order.
 */
@Machine("controller.json")
class ControllerTest {
    @Test
    void subsystemsNameTheirModelSchemaAndControllers() {
        List<String> subsystems = new ArrayList<>();
        assertEquals(0, Host.apiDiscover(subsystems));
        Map<String, String> found = new TreeMap<>();
        for (String subsystem : subsystems) {
            Hashtable<String, String> table = new Hashtable<>(Map.of("modelName", ""));
            assertEquals(0, Subsystem.apiGetAttribute(subsystem, table));
            List<String> controllers = new ArrayList<>();
            assertEquals(0, Subsystem.apiDiscover(subsystem, controllers));
            found.put(subsystem, table.get("modelName") + " / " + Subsystem.apiGetUISchema(subsystem) + " / "
                    + controllers);
        }
        assertEquals(Map.of(
                "33536", "Quilora Z200 / Z200Series.xml / [0, 1]",
                "13593", "Vessant M-31 / M31Series.xml / [2]"), found);
    }

    @Test
    void controllerAnswersItsIdentityVersionsAndLimits() {
        Hashtable<String, String> table = new Hashtable<>();
        for (String key : List.of("adapterName", "serialNumber", "slotNumber", "driverVersion", "biosVersion",
                "firmwareVersion", "memorySize", "memorySpeed", "maxLDSupport", "maxPDSupport", "maxPortSupport",
                "rebuildRate", "buzzerEnabled", "batteryDetectionEnabled", "portALPE1", "portHotPlug1",
                "3GTransferEnabled", "autoRebuildPolicy", "colour")) {
            table.put(key, "?");
        }
        assertEquals(ResultCode.UNRECOGNISED_KEY, Controller.apiGetAttribute("33536", "0", table));
        assertEquals(Map.ofEntries(
                Map.entry("adapterName", "Quilora Z200"), Map.entry("serialNumber", "QZ21-0B1180-0007"),
                Map.entry("slotNumber", "2"), Map.entry("driverVersion", "3.2.0.18"),
                Map.entry("biosVersion", "1.4.0.12"), Map.entry("firmwareVersion", "2.8.0.1034"),
                Map.entry("memorySize", "512"), Map.entry("memorySpeed", "533"), Map.entry("maxLDSupport", "32"),
                Map.entry("maxPDSupport", "16"), Map.entry("maxPortSupport", "4"), Map.entry("rebuildRate", "80"),
                Map.entry("buzzerEnabled", "1"), Map.entry("batteryDetectionEnabled", "1"),
                Map.entry("portALPE1", "1"), Map.entry("portHotPlug1", "0"), Map.entry("3GTransferEnabled", "1"),
                Map.entry("autoRebuildPolicy", "1"), Map.entry("colour", "")), table);

        Hashtable<String, String> missing = new Hashtable<>(Map.of("slotNumber", "?"));
        assertEquals(ResultCode.CONTROLLER_UNREADABLE, Controller.apiGetAttribute("33536", "3", missing));
        assertEquals("?", missing.get("slotNumber"));
    }

    @Test
    void settingsAreWrittenAndReadBack() {
        Hashtable<String, String> change = new Hashtable<>(Map.of(
                "rebuildRate", "33", "migrationRate", "44", "autoRebuildPolicy", "0", "buzzerEnabled", "0",
                "batteryDetectionEnabled", "0", "portHotPlug2", "0", "unknownSetting", "1"));
        // Controller 1's settings cannot be read: nothing is written, but
        // the keys that act at once still act.
        assertEquals(4099, Controller.apiSetAttribute("", "1", change));
        Hashtable<String, String> after = new Hashtable<>(Map.of(
                "rebuildRate", "?", "buzzerEnabled", "?", "batteryDetectionEnabled", "?", "portHotPlug2", "?"));
        assertEquals(0, Controller.apiGetAttribute("33536", "1", after));
        assertEquals(Map.of("rebuildRate", "80", "buzzerEnabled", "0", "batteryDetectionEnabled", "0",
                "portHotPlug2", "0"), after);

        // Controller 2's are written back with the changes.
        assertEquals(0, Controller.apiSetAttribute("", "2", change));
        Hashtable<String, String> back = new Hashtable<>(Map.of("rebuildRate", "?", "migrationRate", "?",
                "onlineExpansionRate", "?", "autoRebuildPolicy", "?", "buzzerEnabled", "?"));
        assertEquals(0, Controller.apiGetAttribute("13593", "2", back));
        assertEquals(Map.of("rebuildRate", "33", "migrationRate", "44", "onlineExpansionRate", "44",
                "autoRebuildPolicy", "0", "buzzerEnabled", "0"), back);

        Hashtable<String, String> restore = new Hashtable<>(Map.of(
                "batteryDetectionEnabled", "1", "portHotPlug2", "1"));
        assertEquals(0, Controller.apiSetAttribute("", "2", restore));
    }

    @Test
    void eventLogIsAWellFormedDocumentInElementOrder() throws Exception {
        long before = System.currentTimeMillis() / 1000;
        String xml = Controller.getEvents("", "0");
        long after = System.currentTimeMillis() / 1000;

        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
        factory.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
        Element set = factory.newDocumentBuilder()
                .parse(new ByteArrayInputStream(xml.getBytes(StandardCharsets.UTF_8))).getDocumentElement();
        assertEquals("eventSet", set.getNodeName());
        NodeList events = set.getChildNodes();
        assertEquals(4, events.getLength(), xml);

        List<String> order = new ArrayList<>();
        for (Node n = events.item(1).getFirstChild(); n != null; n = n.getNextSibling()) {
            order.add(n.getNodeName());
        }
        assertEquals(List.of("timeStamp", "id", "severity", "arrayName", "parameter", "parameter", "parameter",
                "parameter", "parameter", "parameter", "info"), order);

        List<String> rows = new ArrayList<>();
        for (int i = 0; i < events.getLength(); i++) {
            Element event = (Element) events.item(i);
            long stamp = Long.parseLong(text(event, "timeStamp"));
            // time() reads a coarse clock that may still show the previous
            // second when Java's clock has just turned over.
            assertTrue(stamp >= before - 1 && stamp <= after, "time stamp " + stamp);
            Element firstParameter = (Element) event.getElementsByTagName("parameter").item(0);
            rows.add(text(event, "id") + " " + text(event, "severity") + " [" + text(event, "arrayName") + "] "
                    + firstParameter.getAttribute("source") + "=" + firstParameter.getAttribute("value") + " "
                    + text(event, "info"));
        }
        assertEquals(List.of(
                "65536 0 [] 0=0 Controller started, firmware 2.8.0.1034",
                "131072 0 [Q&A <2025>] 0=0 Logical drive 0 created (RAID 5)",
                "327683 1 [] 0=3 SMART threshold exceeded on physical drive 3: \"reallocated\" sectors",
                "327686 2 [] 0=3 Physical drive 3 failed"), rows);

        // Controller 1's description has no events; the library logs what
        // this run changes there (the settings test turns its buzzer off).
        String one = Controller.getEvents("", "1");
        assertTrue(one.isEmpty() || one.matches("<eventSet>(<event>((?!</event>).)*<info>Buzzer turned (on|off)</info>"
                + "</event>)+</eventSet>"), one);
        assertEquals("", Controller.getEvents("", "7"));
    }

    @Test
    void discoveryListsTheBatteryAndPassesListFailuresOn() {
        List<String> battery = new ArrayList<>();
        assertEquals(0, Controller.apiDiscover("", "0", "BA", battery));
        assertEquals(List.of("000"), battery);
        List<String> none = new ArrayList<>();
        assertEquals(0, Controller.apiDiscover("", "1", "ba", none));
        assertEquals(0, Controller.apiDiscover("", "0", "EC", none));  // no enclosure slots
        assertEquals(0, Controller.apiDiscover("", "0", "DA", none));
        assertEquals(4097, Controller.apiDiscover("", "0", "LD", none));
        assertEquals(4098, Controller.apiDiscover("", "0", "PD", none));
        assertEquals(List.of(), none);
    }

    private static String text(Element parent, String name) {
        return parent.getElementsByTagName(name).item(0).getTextContent();
    }
}
