package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.Collection;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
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

    /**
     * Each call passes null for one argument the method reads. The message
     * names that argument by its parameter name.
     */
    static Stream<Arguments> nullArguments() {
        List<String> list = new ArrayList<>();
        Hashtable<String, String> table = new Hashtable<>();
        table.put("batteryExist", "");
        return Stream.of(
                nullCase("subsystems", () -> Host.apiDiscover(null)),
                nullCase("subsystem", () -> Subsystem.apiDiscover(null, list)),
                nullCase("controllers", () -> Subsystem.apiDiscover(SUBSYSTEM, null)),
                nullCase("attributes", () -> Subsystem.apiGetAttribute(SUBSYSTEM, null)),
                nullCase("controller", () -> Controller.apiDiscover("", null, "BA", list)),
                nullCase("kind", () -> Controller.apiDiscover("", "0", null, list)),
                nullCase("children", () -> Controller.apiDiscover("", "0", "BA", null)),
                nullCase("attributes", () -> Controller.apiGetAttribute(SUBSYSTEM, "0", null)),
                nullCase("action", () -> Controller.apiAction(SUBSYSTEM, "0", null, "")),
                nullCase("controller", () -> Controller.getEvents("", null)),
                nullCase("controller", () -> Battery.apiGetAttribute("", null, table)),
                nullCase("attributes", () -> Battery.apiGetAttribute("", "0", null)));
    }

    private static Arguments nullCase(String name, Executable call) {
        return Arguments.of(name, call);
    }

    @ParameterizedTest(name = "null {0}")
    @MethodSource("nullArguments")
    void nullArgumentThrowsNamingIt(String name, Executable call) {
        NullPointerException thrown = assertThrows(NullPointerException.class, call);
        String message = String.valueOf(thrown.getMessage());
        assertEquals(name + " is null", message);
        assertBridgeStillWorks();
    }

    /** Thrown by the misbehaving tables and lists below. */
    private static final class Refusal extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Refusal() {
            super("refused by the caller's container");
        }
    }

    @Test
    void exceptionFromTableKeysPropagates() {
        Refusal refusal = new Refusal();
        Hashtable<String, String> table = new Hashtable<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public synchronized Enumeration<String> keys() {
                throw refusal;
            }
        };
        table.put("batteryExist", "");
        assertSame(refusal, assertThrows(Refusal.class, () -> Battery.apiGetAttribute("", "0", table)));
        assertBridgeStillWorks();
    }

    @Test
    void exceptionFromTablePutPropagates() {
        Refusal refusal = new Refusal();
        Hashtable<String, String> table = new Hashtable<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public synchronized String put(String key, String value) {
                if (!value.isEmpty()) {
                    throw refusal;
                }
                return super.put(key, value);
            }
        };
        table.put("batteryExist", "");
        table.put("batteryState", "");
        assertSame(refusal, assertThrows(Refusal.class, () -> Battery.apiGetAttribute("", "0", table)));
        assertBridgeStillWorks();
    }

    @Test
    void exceptionFromListAddPropagates() {
        Refusal refusal = new Refusal();
        Collection<String> list = new ArrayList<>() {
            private static final long serialVersionUID = 1L;

            @Override
            public boolean add(String element) {
                throw refusal;
            }
        };
        assertSame(refusal, assertThrows(Refusal.class, () -> Host.apiDiscover(list)));
        assertSame(refusal, assertThrows(Refusal.class, () -> Subsystem.apiDiscover(SUBSYSTEM, list)));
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
