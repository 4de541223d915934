package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.kelvora.raid.internal.Layout;
import com.kelvora.raid.internal.Snapshots;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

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

    /**
     * Each field of the grouped controller record, changed between two reads
     * and back: the decoder takes a group of the previous read again only
     * where every one of its values is the same, so a changed field is never
     * hidden by the read before.
     */
    @ParameterizedTest(name = "0x{0}")
    @CsvSource({
        "12C, 4, 9,   bios.major",      "130, 4, 9,   bios.minor",       "134, 4, 9,   bios.release",
        "138, 4, 9,   bios.build",      "13C, 1, 77,  rebuildRate",      "13D, 1, 77,  synchronizationRate",
        "13E, 1, 77,  mediaPatrolRate", "13F, 1, 77,  onlineExpansionRate", "140, 1, 77, initializationRate",
        "141, 1, 77,  migrationRate",   "142, 1, 2,   autoRebuildByte",  "143, 1, 2,   mediaPatrolByte",
        "144, 1, 2,   smartByte",       "145, 1, 200, smartCheckPollInterval", "147, 1, 200, enclosurePollInterval",
        "148, 1, 3,   memoryType",      "149, 1, 3,   memoryEccType",    "14A, 2, 800, memorySpeed",
        "14C, 4, 512, memorySize",      "150, 2, 40,  maxLogicalDrives", "15A, 2, 40,  maxPhysicalDrives",
        "17A, 1, 6,   maxPorts",        "178, 2, 4,   maxExtentsPerDisk"})
    void aChangedFieldIsReadWhateverTheReadBeforeHeld(String offset, int width, long value, String field) {
        byte[] base = controllerSnapshot();
        byte[] changed = controllerSnapshot();
        putLe(changed, INFO + Integer.parseInt(offset, 16), value, width);
        java.util.Map<String, java.util.function.ToLongFunction<ControllerInfo>> fields = java.util.Map.ofEntries(
                java.util.Map.entry("bios.major", c -> c.versions().bios().major()),
                java.util.Map.entry("bios.minor", c -> c.versions().bios().minor()),
                java.util.Map.entry("bios.release", c -> c.versions().bios().release()),
                java.util.Map.entry("bios.build", c -> c.versions().bios().build()),
                java.util.Map.entry("rebuildRate", c -> c.rates().rebuildRate()),
                java.util.Map.entry("synchronizationRate", c -> c.rates().synchronizationRate()),
                java.util.Map.entry("mediaPatrolRate", c -> c.rates().mediaPatrolRate()),
                java.util.Map.entry("onlineExpansionRate", c -> c.rates().onlineExpansionRate()),
                java.util.Map.entry("initializationRate", c -> c.rates().initializationRate()),
                java.util.Map.entry("migrationRate", c -> c.rates().migrationRate()),
                java.util.Map.entry("autoRebuildByte", c -> c.switches().autoRebuildByte()),
                java.util.Map.entry("mediaPatrolByte", c -> c.switches().mediaPatrolByte()),
                java.util.Map.entry("smartByte", c -> c.switches().smartByte()),
                java.util.Map.entry("smartCheckPollInterval", c -> c.polling().smartCheckPollInterval().getSeconds()),
                java.util.Map.entry("enclosurePollInterval", c -> c.polling().enclosurePollInterval().getSeconds()),
                java.util.Map.entry("memoryType", c -> c.memory().typeCode()),
                java.util.Map.entry("memoryEccType", c -> c.memory().eccTypeCode()),
                java.util.Map.entry("memorySpeed", c -> c.memory().speedMhz()),
                java.util.Map.entry("memorySize", c -> c.memory().sizeMib()),
                java.util.Map.entry("maxLogicalDrives", c -> c.limits().maxLogicalDrives()),
                java.util.Map.entry("maxPhysicalDrives", c -> c.limits().maxPhysicalDrives()),
                java.util.Map.entry("maxPorts", c -> c.limits().maxPorts()),
                java.util.Map.entry("maxExtentsPerDisk", c -> c.limits().maxExtentsPerDisk()));
        java.util.function.ToLongFunction<ControllerInfo> read = fields.get(field);
        long before = read.applyAsLong(Snapshots.controller(base));
        assertEquals(value, read.applyAsLong(Snapshots.controller(changed)));
        assertEquals(before, read.applyAsLong(Snapshots.controller(base)));
        assertEquals(value, read.applyAsLong(Snapshots.controller(changed)));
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
        assertEquals(7, c.identity().slotNumber());
        assertEquals(-1, c.memory().sizeMib());
        assertEquals(12, c.limits().maxPorts());
        assertEquals(2, c.limits().maxExtentsPerDisk());
        assertEquals("1.4.0.12", c.versions().bios().toString());
        assertEquals(80, c.rates().rebuildRate());
        assertEquals("Quilora Z200", c.identity().modelName());
        assertEquals(true, c.switches().batteryDetection());
    }

    /**
     * The buzzer byte, the transfer word and the port words are held as the
     * library answered them; only the switch readings collapse them to on
     * and off.
     */
    @Test
    void rawSwitchValuesAreKeptAndAnyButZeroReadsAsOn() {
        byte[] s = controllerSnapshot();
        s[Layout.ControllerSnapshot.BUZZER] = (byte) 0xFE;
        putLe(s, Layout.ControllerSnapshot.TRANSFER, 0x8000_0001L, 4);
        int stride = Layout.ControllerSnapshot.PORT_STRIDE;
        putLe(s, Layout.ControllerSnapshot.PORT_ALPE, 0xFFFF_FFFFL, 4);
        putLe(s, Layout.ControllerSnapshot.PORT_ALPE + 7 * stride, 256, 4);
        putLe(s, Layout.ControllerSnapshot.PORT_HOT_PLUG + stride, 2, 4);
        putLe(s, Layout.ControllerSnapshot.PORT_HOT_PLUG + 2 * stride, 1, 4);
        ControllerInfo c = Snapshots.controller(s);
        assertEquals(254, c.switches().buzzerByte());
        assertEquals(true, c.switches().buzzer());
        assertEquals(-2147483647, c.switches().threeGigabitTransferWord());
        assertEquals(true, c.switches().threeGigabitTransfer());
        assertEquals(List.of(4294967295L, 0L, 0L, 0L, 0L, 0L, 0L, 256L), c.ports().alpeWords());
        assertEquals(List.of(true, false, false, false, false, false, false, true), c.ports().alpe());
        assertEquals(List.of(0L, 2L, 1L, 0L, 0L, 0L, 0L, 0L), c.ports().hotPlugWords());
        assertEquals(List.of(false, true, true, false, false, false, false, false), c.ports().hotPlug());

        s = controllerSnapshot();
        putLe(s, Layout.ControllerSnapshot.PORT_HOT_PLUG + 3 * stride, 1, 4);
        c = Snapshots.controller(s);
        assertEquals(0, c.switches().buzzerByte());
        assertEquals(false, c.switches().buzzer());
        assertEquals(false, c.switches().threeGigabitTransfer());
        assertEquals(List.of(0L, 0L, 0L, 1L, 0L, 0L, 0L, 0L), c.ports().hotPlugWords());
        assertEquals(List.of(false, false, false, true, false, false, false, false), c.ports().hotPlug());
    }

    @Test
    void theBatteryDetectionEventCountsOnlyBeforeTheListEnds() {
        byte[] s = controllerSnapshot();
        int list = Layout.ControllerSnapshot.IGNORE_LIST;
        putLe(s, list, 5, 4);
        putLe(s, list + 4, 6, 4);
        putLe(s, list + 8, 0x10017, 4);
        assertEquals(false, Snapshots.controller(s).switches().batteryDetection());
        putLe(s, list + 4, 0, 4);
        assertEquals(true, Snapshots.controller(s).switches().batteryDetection());
    }

    @Test
    void hostileTextsStayInsideTheirFieldAndBecomeText() {
        byte[] s = controllerSnapshot();
        // A serial number filling its whole field (0x88 to 0x12C) with no NUL,
        // followed by the BIOS version's first word.
        Arrays.fill(s, INFO + 0x88, INFO + 0x12C, (byte) 'A');
        putLe(s, INFO + 0x12C, 0x42424242, 4);
        assertEquals("A".repeat(0x12C - 0x88), Snapshots.controller(s).identity().serialNumber());
        // Bytes that are no UTF-8: each becomes U+FFFD; well-formed sequences stay.
        byte[] bad = {(byte) 0xC3, (byte) 0xA9, (byte) 0xFF, 'x', (byte) 0xE2, (byte) 0x82, 'y',
            (byte) 0xF0, (byte) 0x9F, (byte) 0x98, (byte) 0x80, (byte) 0xED, (byte) 0xA0, (byte) 0x80, 0};
        System.arraycopy(bad, 0, s, INFO + 0x88, bad.length);
        assertEquals("\u00e9\ufffdx\ufffd\ufffdy\ud83d\ude00\ufffd\ufffd\ufffd", Snapshots.controller(s).identity().serialNumber());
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
        // Two failing calls: the one made first is reported, with its own code.
        byte[] two = controllerSnapshot();
        putLe(two, Layout.ControllerSnapshot.PORT_ALPE_STATUS, 0x2000, 4);
        putLe(two, Layout.ControllerSnapshot.SETTINGS_STATUS, 0x0104, 4);
        RaidException first = assertThrows(RaidException.class, () -> Snapshots.controller(two));
        assertEquals(0x0104, first.code(), first.getMessage());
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
        assertEquals(BatteryState.FAILED, b.state());
        assertEquals(3, b.stateCode());
        assertEquals(2700, b.temperatureTenthsKelvin());
        assertEquals("-3.10", TypedReadsTest.fixed2(b.temperatureCelsius()));
        assertEquals("0.50", TypedReadsTest.fixed2(b.voltageVolts()));
        assertEquals("1.85", TypedReadsTest.fixed2(b.remainingCapacity()));
        r[0x6E] = 0x05;
        assertEquals(false, Snapshots.batteryRecord(r).present());
        assertEquals(BatteryState.UNKNOWN, Snapshots.batteryRecord(r).state());
        assertEquals(5, Snapshots.batteryRecord(r).stateCode());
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
        int[] sizes = {Layout.ControllerSnapshot.SIZE, Layout.BatterySnapshot.SIZE, Layout.LogicalDriveSnapshot.SIZE,
            Layout.PhysicalDriveSnapshot.SIZE, Layout.EnclosureSnapshot.SIZE, Layout.EventsSnapshot.SIZE};
        for (int round = 0; round < 3000; round++) {
            int kind = round % sizes.length;
            byte[] s = new byte[random.nextInt(8) == 0 ? random.nextInt(sizes[kind]) : sizes[kind]];
            random.nextBytes(s);
            // Mostly successful statuses, so that the records themselves are decoded.
            for (int at = 0; at + 4 <= s.length && random.nextInt(4) != 0; at += 4 + 4 * random.nextInt(200)) {
                Arrays.fill(s, at, at + 4, (byte) 0);
            }
            try {
                switch (kind) {
                    case 0 -> Snapshots.controller(s);
                    case 1 -> Snapshots.battery(s);
                    case 2 -> Snapshots.logicalDrive(s, 0);
                    case 3 -> Snapshots.physicalDrive(s, 0);
                    case 4 -> Snapshots.enclosure(s, 0);
                    default -> Snapshots.events(s);
                }
            } catch (RaidException expected) {
                // a failing status or a malformed answer
            }
        }
    }

    /**
     * The activity's times at 0xF0 and 0xF4 of the logical drive record: a
     * time only above 10000 seconds, the resume time not at 0xFFFFFFFF; an
     * absent time is null, never 0. Nothing runs: no progress, state 0.
     */
    @ParameterizedTest
    @CsvSource({
        "0,          0,          ,           ",
        "10000,      10000,      ,           ",
        "10001,      10001,      10001,      10001",
        "4294967295, 4294967295, 4294967295, ",
        "1767225600, 4294967294, 1767225600, 4294967294"})
    void activityTimesAreInstantsOrNull(long start, long resume, Long startSeconds, Long resumeSeconds) {
        byte[] ld = new byte[0x108];
        putLe(ld, 0xF0, start, 4);
        putLe(ld, 0xF4, resume, 4);
        BackgroundActivity a = Snapshots.logicalDriveRecord(ld, 0).activity();
        assertEquals(startSeconds == null ? null : java.time.Instant.ofEpochSecond(startSeconds), a.startTime());
        assertEquals(resumeSeconds == null ? null : java.time.Instant.ofEpochSecond(resumeSeconds), a.lastResumeTime());
        assertEquals(null, a.percent());
        assertEquals(java.util.OptionalInt.empty(), a.progress());
        assertEquals(ActivityState.NONE, a.state());
        assertEquals(0, a.stateCode());
    }

    @Test
    void singleRecordsDecodeAtTheLibrarysOffsets() {
        byte[] ld = new byte[0x108];
        System.arraycopy("Data".getBytes(java.nio.charset.StandardCharsets.US_ASCII), 0, ld, 0x74, 4);
        ld[0x42] = 16;                       // RAID 10
        putLe(ld, 0x44, 1 << 24 | 1 << 8, 4); // online, rebuilding
        putLe(ld, 0x4C, 1000, 8);            // sectors
        putLe(ld, 0x66, 4, 2);               // members
        ld[0xCC] = 3;
        ld[0xCF] = 9;
        LogicalDriveInfo d = Snapshots.logicalDriveRecord(ld, 2);
        assertEquals("Data", d.name());
        assertEquals(RaidLevel.RAID10, d.raidLevel().orElseThrow());
        assertEquals(512_000, d.sizeBytes());
        assertEquals(256_000, d.memberSizeBytes());
        assertEquals(LogicalDriveStatus.ONLINE, d.status());
        assertEquals(ActivityKind.REBUILD, d.activity().kind());
        assertEquals(java.util.List.of(3, 0, 0, 9), d.members());

        byte[] pd = new byte[0x2D8];
        Arrays.fill(pd, 0x80, 0x96, (byte) 'M');  // a model filling its field
        pd[0xD7] = (byte) 200;                   // more extents than the record holds
        putLe(pd, 0xD8 + 32 + 0x04, 1 << 22 | 1 << 21, 4);  // second extent: valid, free
        putLe(pd, 0xD8 + 32 + 0x18, 8, 8);
        PhysicalDriveInfo p = Snapshots.physicalDriveRecord(pd, 1);
        assertEquals("M".repeat(0x96 - 0x80), p.model());
        assertEquals(16, p.extents().size());
        assertEquals(ExtentUse.FREE, p.extents().get(1).use());
        assertEquals(4096, p.extents().get(1).sizeBytes());

        byte[] log = new byte[0x220];
        putLe(log, 0x24, 0x7FFF_FFFF, 4);  // a length far beyond the record
        putLe(log, 64 + 0x08, 1, 4);
        putLe(log, 64 + 0x0C, 2, 4);
        assertEquals(30, Snapshots.badSectorLogRecord(log).size());
        assertEquals(1L << 32 | 2, Snapshots.badSectorLogRecord(log).get(0).lba());
        putLe(log, 0x24, 0x8000_0000L, 4);  // negative as signed: no entries
        assertEquals(0, Snapshots.badSectorLogRecord(log).size());

        byte[] event = new byte[0x198];
        putLe(event, 0x00, 1_765_180_800L, 4);
        putLe(event, 0x0C, 0x50006, 4);
        System.arraycopy("Logs".getBytes(java.nio.charset.StandardCharsets.US_ASCII), 0, event, 0x158, 4);
        Arrays.fill(event, 0x54, 0x158, (byte) 'x');  // a text without terminator
        Event e = Snapshots.eventRecord(event);
        assertEquals(1_765_180_800L, e.time().getEpochSecond());
        assertEquals(Severity.ERROR, e.severity());
        assertEquals("Logs", e.arrayName());
        assertEquals(0x158 - 0x54, e.text().length());

        byte[] info = new byte[0x50];
        info[0x4E] = 1;
        byte[] status = new byte[0x74];
        status[0x44] = 5;                     // a temperature sensor
        putLe(status, 0x44 + 4, -3, 4);
        status[0x44 + 8] = 4;                 // the 12 V supply
        putLe(status, 0x44 + 12, 12_100, 4);
        EnclosureInfo enclosure = Snapshots.enclosureRecords(info, status, 0);
        assertEquals(java.util.List.of(-3), enclosure.temperaturesCelsius());
        assertEquals(12_100, enclosure.supply12().getAsLong());
        assertEquals(12_100L, enclosure.supply12Millivolts());
        assertEquals(false, enclosure.supply5().isPresent());
        assertEquals(null, enclosure.supply5Millivolts());
    }
}
