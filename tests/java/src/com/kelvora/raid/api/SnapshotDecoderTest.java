package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.Test;

/**
 * The decoder on hand-made answers: records written at the offsets the
 * library's layout gives (literals here), hostile texts and sizes, failing
 * statuses. It throws with a code or answers what the bytes hold; it never
 * reads past them.
 */
class SnapshotDecoderTest {
    // Controller snapshot: information record at 4, model name at the end.
    static final int INFO = 4;

    static byte[] controllerSnapshot() {
        byte[] s = new byte[Layout.ControllerSnapshot.SIZE];
        String model = "Quilora Z200";
        System.arraycopy(model.getBytes(java.nio.charset.StandardCharsets.US_ASCII), 0, s,
                Layout.ControllerSnapshot.MODEL_NAME, model.length());
        return s;
    }

    static void putLe(byte[] b, int at, long v, int width) {
        for (int i = 0; i < width; i++) {
            b[at + i] = (byte) (v >>> (8 * i));
        }
    }

    @Test
    void controllerFieldsSitWhereTheLibraryPutsThem() {
        byte[] s = controllerSnapshot();
        putLe(s, INFO + 0x44, 7, 2);           // slot number
        putLe(s, INFO + 0x14C, 0xFFFF_FFFFL, 4); // memory size, signed
        putLe(s, INFO + 0x164, 12, 2);         // port count when the byte at 0x17A is 0
        putLe(s, INFO + 0x12C, 1, 4);          // BIOS version 1.4.0.12
        putLe(s, INFO + 0x130, 4, 4);
        putLe(s, INFO + 0x138, 12, 4);
        s[INFO + 0x13C] = 80;                  // rebuild rate
        ControllerInfo c = Snapshots.controller(s);
        assertEquals(7, c.slotNumber());
        assertEquals(-1, c.memorySize());
        assertEquals(12, c.maxPorts());
        assertEquals(2, c.maxExtentsPerDisk());
        assertEquals("1.4.0.12", c.biosVersion().toString());
        assertEquals(80, c.rebuildRate());
        assertEquals("Quilora Z200", c.modelName());
        assertEquals(true, c.batteryDetectionEnabled());
    }

    @Test
    void theBatteryDetectionEventCountsOnlyBeforeTheListEnds() {
        byte[] s = controllerSnapshot();
        int list = Layout.ControllerSnapshot.IGNORE_LIST;
        putLe(s, list, 5, 4);
        putLe(s, list + 4, 6, 4);
        putLe(s, list + 8, 0x10017, 4);
        assertEquals(false, Snapshots.controller(s).batteryDetectionEnabled());
        putLe(s, list + 4, 0, 4);
        assertEquals(true, Snapshots.controller(s).batteryDetectionEnabled());
    }

    @Test
    void hostileTextsStayInsideTheirFieldAndBecomeText() {
        byte[] s = controllerSnapshot();
        // A serial number filling its whole field (0x88 to 0x12C) with no NUL,
        // followed by the BIOS version's first word.
        Arrays.fill(s, INFO + 0x88, INFO + 0x12C, (byte) 'A');
        putLe(s, INFO + 0x12C, 0x42424242, 4);
        assertEquals("A".repeat(0x12C - 0x88), Snapshots.controller(s).serialNumber());
        // Bytes that are no UTF-8: each becomes U+FFFD; well-formed sequences stay.
        byte[] bad = {(byte) 0xC3, (byte) 0xA9, (byte) 0xFF, 'x', (byte) 0xE2, (byte) 0x82, 'y',
            (byte) 0xF0, (byte) 0x9F, (byte) 0x98, (byte) 0x80, (byte) 0xED, (byte) 0xA0, (byte) 0x80, 0};
        System.arraycopy(bad, 0, s, INFO + 0x88, bad.length);
        assertEquals("\u00e9\ufffdx\ufffd\ufffdy\ud83d\ude00\ufffd\ufffd\ufffd", Snapshots.controller(s).serialNumber());
    }

    @Test
    void failingStatusesThrowTheirCode() {
        byte[] s = controllerSnapshot();
        putLe(s, 0, 0x1003, 4);
        assertEquals(5, assertThrows(RaidException.class, () -> Snapshots.controller(s)).code());
        int[] sections = {Layout.ControllerSnapshot.DRIVER_STATUS, Layout.ControllerSnapshot.FIRMWARE_STATUS,
            Layout.ControllerSnapshot.SETTINGS_STATUS, Layout.ControllerSnapshot.BUZZER_STATUS,
            Layout.ControllerSnapshot.PORT_HOT_PLUG_STATUS + 7 * Layout.ControllerSnapshot.PORT_STRIDE};
        for (int section : sections) {
            byte[] t = controllerSnapshot();
            putLe(t, section, 0x1004, 4);
            assertEquals(0x1004, assertThrows(RaidException.class, () -> Snapshots.controller(t)).code());
        }
        byte[] b = new byte[Layout.BatterySnapshot.SIZE];
        putLe(b, 0, 0x1003, 4);
        assertEquals(17, assertThrows(RaidException.class, () -> Snapshots.battery(b)).code());
    }

    @Test
    void batteryRecordAtTheLibrarysOffsets() {
        byte[] r = new byte[0x70];
        putLe(r, 0x64, 2731 - 31, 2); // -3.10 degrees
        putLe(r, 0x68, 1850, 2);
        putLe(r, 0x6A, 500, 2);
        r[0x6E] = (byte) 0x83;
        BatteryInfo b = Snapshots.batteryRecord(r);
        assertEquals(true, b.present());
        assertEquals(3, b.state());
        assertEquals("-3.10", TypedReadsTest.fixed2(b.temperatureCelsius()));
        assertEquals("0.50", TypedReadsTest.fixed2(b.voltageVolts()));
        assertEquals("1.85", TypedReadsTest.fixed2(b.remainingCapacity()));
        r[0x6E] = 0x05;
        assertEquals(false, Snapshots.batteryRecord(r).present());
        assertEquals(5, Snapshots.batteryRecord(r).state());
    }

    @Test
    void shortOrMissingAnswersAreMalformedNeverRead() {
        for (int size : new int[] {0, 3, 4, Layout.ControllerSnapshot.SIZE - 1}) {
            assertEquals(RaidException.MALFORMED_ANSWER,
                    assertThrows(RaidException.class, () -> Snapshots.controller(new byte[size])).code());
        }
        assertEquals(RaidException.MALFORMED_ANSWER,
                assertThrows(RaidException.class, () -> Snapshots.controller(null)).code());
        assertEquals(RaidException.MALFORMED_ANSWER,
                assertThrows(RaidException.class, () -> Snapshots.batteryRecord(new byte[0x6E])).code());
    }

    @Test
    void randomBytesGiveAValueOrACodeNeverAnotherException() {
        Random random = new Random(16);
        for (int round = 0; round < 2000; round++) {
            byte[] s = new byte[random.nextInt(Layout.ControllerSnapshot.SIZE + 64)];
            random.nextBytes(s);
            if (random.nextBoolean() && s.length >= 4) {
                Arrays.fill(s, 0, 4, (byte) 0);
            }
            try {
                Snapshots.controller(s);
                Snapshots.battery(s);
            } catch (RaidException expected) {
                // a failing status or a malformed answer
            }
        }
    }
}
