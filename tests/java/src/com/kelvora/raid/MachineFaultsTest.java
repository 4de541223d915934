package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Hashtable;

import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * Faults played from a Java test through MachineFaults reach the peer classes
 * of this process: the built-in machine in a state file shared with vormexctl.
 */
@Machine("")
class MachineFaultsTest {
    private final MachineFaults faults = new MachineFaults();

    @BeforeEach
    void freshMachine() {
        faults.reset();
    }

    private static Hashtable<String, String> keys(String... keys) {
        Hashtable<String, String> table = new Hashtable<>();
        for (String k : keys) {
            table.put(k, "untouched");
        }
        return table;
    }

    @Test
    void aFailedBatteryAndAStoppedFanShowInTheRecordsAndTheEvents() {
        faults.battery(0, "failed");
        faults.fanStop(0, 0, 1);
        Hashtable<String, String> battery = keys("batteryState", "batteryExist");
        assertEquals(0, Battery.apiGetAttribute("", "0", battery));
        assertEquals("3", battery.get("batteryState"));
        assertEquals("1", battery.get("batteryExist"));
        Hashtable<String, String> enclosure = keys("fanSpeed1");
        assertEquals(0, Enclosure.apiGetAttribute("", "0", "0", enclosure));
        assertEquals("0", enclosure.get("fanSpeed1"));
        String events = Controller.getEvents("", "0");
        // 0x00090006 and 0x00080006: errors.
        assertTrue(events.contains("<id>589830</id><severity>2</severity><arrayName></arrayName>"), events);
        assertTrue(events.contains("<info>Enclosure 0 fan 1 stopped</info>"), events);
    }

    @Test
    void aPulledDriveIsNotThereUntilItIsBackAndATimedFaultWaitsForTheClock() {
        faults.pullDrive(0, 3);
        assertEquals(7, PhysicalDrive.apiGetAttribute("", "0", "3", keys()));
        faults.insertDrive(0, 3);
        assertEquals(0, PhysicalDrive.apiGetAttribute("", "0", "3", keys()));

        faults.after(600, "controller-offline", 0);
        Hashtable<String, String> battery = keys("batteryState");
        assertEquals(0, Battery.apiGetAttribute("", "0", battery));
        faults.advance(601);
        assertEquals(17, Battery.apiGetAttribute("", "0", keys("batteryState")));
        faults.clearCalls(0);
        assertEquals(0, Battery.apiGetAttribute("", "0", keys("batteryState")));
    }
}
