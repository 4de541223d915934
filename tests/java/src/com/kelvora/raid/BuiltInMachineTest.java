package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collection;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * What holds on any machine, checked on the library's built-in one: the
 * session opens, every subsystem has controllers, and the calls that have
 * no effect answer 0 and leave their arguments alone.
 */
@Machine("")
class BuiltInMachineTest {
    @Test
    void everySubsystemHasControllers() {
        List<String> subsystems = new ArrayList<>();
        assertEquals(0, Host.apiDiscover(subsystems));
        assertFalse(subsystems.isEmpty(), "the built-in machine has controllers");
        for (String subsystem : subsystems) {
            List<String> controllers = new ArrayList<>();
            assertEquals(0, Subsystem.apiDiscover(subsystem, controllers), "subsystem " + subsystem);
            assertFalse(controllers.isEmpty(), "subsystem " + subsystem);
        }
    }

    @Test
    void unknownSubsystemGetsTheDefaultSchema() {
        assertEquals("P10Series.xml", Subsystem.apiGetUISchema("1"));
    }

    /** A call given a fresh table and list; the table holds one entry. */
    interface StubCall {
        int call(Hashtable<String, String> table, Collection<String> list);
    }

    static Stream<Arguments> stubs() {
        return Stream.of(
                stub("Subsystem.apiSetAttribute", (t, l) -> Subsystem.apiSetAttribute("1", t)),
                stub("Subsystem.apiAction", (t, l) -> Subsystem.apiAction("1", "rescan", "now")),
                stub("LogicalDrive.apiDiscover", (t, l) -> LogicalDrive.apiDiscover("", "99", "999", l)),
                stub("Extend.apiSetAttribute", (t, l) -> Extend.apiSetAttribute("", "99", "999", "999", t)),
                stub("Enclosure.apiSetAttribute", (t, l) -> Enclosure.apiSetAttribute("", "99", "999", t)),
                stub("Enclosure.apiAction", (t, l) -> Enclosure.apiAction("", "99", "999", "locate", "on")),
                stub("Enclosure.apiDiscover", (t, l) -> Enclosure.apiDiscover("", "99", "999", l)),
                stub("Battery.apiSetAttribute", (t, l) -> Battery.apiSetAttribute("", "99", t)),
                stub("Battery.apiAction", (t, l) -> Battery.apiAction("", "99", "recondition", "")));
    }

    private static Arguments stub(String name, StubCall call) {
        return Arguments.of(name, call);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("stubs")
    void callWithoutEffectAnswersZero(String name, StubCall call) {
        Hashtable<String, String> table = new Hashtable<>(Map.of("batteryState", "9"));
        List<String> list = new ArrayList<>();
        assertEquals(0, call.call(table, list));
        assertEquals(Map.of("batteryState", "9"), table);
        assertTrue(list.isEmpty(), list::toString);
    }
}
