package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.Collection;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;

import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * How the bridge treats bad arguments and misbehaving tables and lists, on
 * machines/battery.json (subsystem 33537, controller 0 readable).
 */
@Machine("battery.json")
class BridgeArgumentsTest {
    private static final String SUBSYSTEM = "33537";

    /** The attribute table of the null-argument cases, which none of them may change. */
    private static final Map<String, String> GIVEN = Map.of("batteryExist", "", "raidLevel", "?");
    private static final Hashtable<String, String> TABLE = new Hashtable<>(GIVEN);

    /**
     * Each call passes null for one argument the method reads. The message
     * names that argument by its parameter name.
     */
    static Stream<Arguments> nullArguments() {
        List<String> list = new ArrayList<>();
        Hashtable<String, String> table = TABLE;
        return Stream.of(
                row("subsystems", () -> Host.apiDiscover(null)),
                row("subsystem", () -> Subsystem.apiDiscover(null, list)),
                row("controllers", () -> Subsystem.apiDiscover(SUBSYSTEM, null)),
                row("attributes", () -> Subsystem.apiGetAttribute(SUBSYSTEM, null)),
                row("controller", () -> Controller.apiDiscover("", null, "BA", list)),
                row("kind", () -> Controller.apiDiscover("", "0", null, list)),
                row("children", () -> Controller.apiDiscover("", "0", "BA", null)),
                row("attributes", () -> Controller.apiGetAttribute(SUBSYSTEM, "0", null)),
                row("action", () -> Controller.apiAction(SUBSYSTEM, "0", null, "")),
                row("controller", () -> Controller.getEvents("", null)),
                row("controller", () -> Battery.apiGetAttribute("", null, table)),
                row("attributes", () -> Battery.apiGetAttribute("", "0", null)),
                row("action", () -> LogicalDrive.apiAction("", "0", "000", null, "")),
                row("logicalDrive", () -> LogicalDrive.apiGetAttribute("", "0", null, table)),
                row("controller", () -> LogicalDrive.apiSetAttribute("", null, "000", table)),
                row("attributes", () -> LogicalDrive.apiGetAttribute("", "0", "000", null)));
    }

    private static Arguments row(String what, Executable call) {
        return Arguments.of(what, call);
    }

    @ParameterizedTest(name = "null {0}")
    @MethodSource("nullArguments")
    void nullArgumentThrowsNamingIt(String name, Executable call) {
        NullPointerException thrown = assertThrows(NullPointerException.class, call);
        String message = String.valueOf(thrown.getMessage());
        assertEquals(name + " is null", message);
        assertEquals(GIVEN, TABLE, "the table is as the caller gave it");
        assertBridgeStillWorks();
    }

    /** Thrown by the misbehaving tables and lists below. */
    private static final class Refusal extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Refusal() {
            super("refused by the caller's container");
        }
    }

    private static final Refusal REFUSAL = new Refusal();

    /** A table whose keys() throws the refusal. */
    private static Hashtable<String, String> refusingKeys() {
        Hashtable<String, String> table = new Hashtable<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public synchronized Enumeration<String> keys() {
                throw REFUSAL;
            }
        };
        table.put("batteryExist", "");
        return table;
    }

    /** A table whose put() throws the refusal once the bridge answers a key. */
    private static Hashtable<String, String> refusingPut() {
        Hashtable<String, String> table = new Hashtable<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public synchronized String put(String key, String value) {
                if (!value.isEmpty()) {
                    throw REFUSAL;
                }
                return super.put(key, value);
            }
        };
        table.put("batteryExist", "");
        table.put("batteryState", "");
        return table;
    }

    /** A list whose add() throws the refusal. */
    private static Collection<String> refusingAdd() {
        return new ArrayList<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public boolean add(String element) {
                throw REFUSAL;
            }
        };
    }

    /** Calls handed a table or list that throws: the very exception reaches the caller. */
    static Stream<Arguments> refusingContainers() {
        return Stream.of(
                row("table keys()", () -> Battery.apiGetAttribute("", "0", refusingKeys())),
                row("table put()", () -> Battery.apiGetAttribute("", "0", refusingPut())),
                row("list add() of Host.apiDiscover", () -> Host.apiDiscover(refusingAdd())),
                row("list add() of Subsystem.apiDiscover", () -> Subsystem.apiDiscover(SUBSYSTEM, refusingAdd())));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("refusingContainers")
    void exceptionFromTheCallersContainerPropagates(String what, Executable call) {
        assertSame(REFUSAL, assertThrows(Refusal.class, call));
        assertBridgeStillWorks();
    }

    /** A plain call after a failed one still answers normally. */
    private static void assertBridgeStillWorks() {
        Hashtable<String, String> table = new Hashtable<>();
        table.put("batteryState", "");
        assertEquals(0, Battery.apiGetAttribute("", "0", table));
        assertEquals("3", table.get("batteryState"));
    }
}
