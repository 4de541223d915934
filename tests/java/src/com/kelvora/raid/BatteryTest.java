package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.Dictionary;
import java.util.HashMap;
import java.util.Hashtable;
import java.util.Map;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Battery attributes end to end on machines/battery.json.
 *
 * <p>Controller 0: present, state 3, 298.1 K, 4120 mV, capacity 1850.
 * Controller 1: no battery. Controller 2: present, state 127, 270.0 K,
 * 0xFA0 mV, capacity 0. Controller 3: i2_getBatteryInfo fails with 0x1003.
 */
@Machine("battery.json")
class BatteryTest {
    private static final String UNTOUCHED = "untouched";

    static Stream<Arguments> cases() {
        return Stream.of(
                Arguments.of("all keys", "0", keys("batteryExist", "batteryState", "batteryTemperature",
                        "batteryVoltage", "remainingCapacity"), 0,
                        Map.of("batteryExist", "1", "batteryState", "3", "batteryTemperature", "25.00",
                                "batteryVoltage", "4.12", "remainingCapacity", "1.85")),
                Arguments.of("below freezing, state in all seven bits, zero-padded identifier", "002",
                        keys("batteryExist", "batteryState", "batteryTemperature", "batteryVoltage",
                                "remainingCapacity"), 0,
                        Map.of("batteryExist", "1", "batteryState", "127", "batteryTemperature", "-3.10",
                                "batteryVoltage", "4.00", "remainingCapacity", "0.00")),
                Arguments.of("absent battery still answers", "1", keys("batteryExist"), 0,
                        Map.of("batteryExist", "0")),
                Arguments.of("keys match in any case and keep their spelling", "0",
                        keys("BATTERYEXIST", "batteryvoltage"), 0,
                        Map.of("BATTERYEXIST", "1", "batteryvoltage", "4.12")),
                Arguments.of("unknown key becomes 0, known keys are still answered", "0",
                        keys("batteryState", "batteryColour"), ResultCode.UNRECOGNISED_KEY,
                        Map.of("batteryState", "3", "batteryColour", "0")),
                Arguments.of("unreadable battery leaves the table alone", "3",
                        keys("batteryExist", "batteryColour"), ResultCode.BATTERY_UNREADABLE,
                        Map.of("batteryExist", UNTOUCHED, "batteryColour", UNTOUCHED)),
                Arguments.of("empty table", "0", keys(), 0, Map.of()));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void answersBatteryAttributes(String title, String controller, String[] keys, int expectedCode,
            Map<String, String> expected) {
        Hashtable<String, String> table = new Hashtable<>();
        for (String key : keys) {
            table.put(key, UNTOUCHED);
        }
        assertEquals(expectedCode, Battery.apiGetAttribute("33537", controller, table));
        assertEquals(expected, new HashMap<>(table));
    }

    @Test
    @SuppressWarnings({"rawtypes", "unchecked"})
    void nonStringKeyIsPassedOverAsUnrecognised() {
        Hashtable raw = new Hashtable();
        raw.put(7, "seven");
        raw.put("batteryExist", UNTOUCHED);
        assertEquals(ResultCode.UNRECOGNISED_KEY, Battery.apiGetAttribute("", "0", (Dictionary<String, String>) raw));
        assertEquals(Map.of(7, "seven", "batteryExist", "1"), new HashMap<Object, Object>(raw));
    }

    @Test
    void thousandsOfKeysInOneTable() {
        Hashtable<String, String> table = new Hashtable<>();
        for (int i = 0; i < 5000; i++) {
            table.put("unknown" + i, UNTOUCHED);
        }
        table.put("batteryTemperature", UNTOUCHED);
        assertEquals(ResultCode.UNRECOGNISED_KEY, Battery.apiGetAttribute("", "0", table));
        assertEquals(5001, table.size());
        assertEquals("25.00", table.remove("batteryTemperature"));
        table.forEach((key, value) -> assertEquals("0", value, key));
    }

    private static String[] keys(String... keys) {
        return keys;
    }
}
