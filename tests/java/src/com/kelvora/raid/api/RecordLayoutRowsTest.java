package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kelvora.raid.internal.Layout;
import com.kelvora.raid.internal.Snapshots;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/**
 * The typed decoder on the literal rows of tests/layouts: each record the
 * library fills, built from its file (the fill byte, each row's value at its
 * offset), decoded by its Snapshots entry (or placed in the snapshot of the
 * read that answers it, for records without one), answers every row's text
 * for the row's key, formatted as the peer method formats it. A field moved
 * in the record layouts fails here as it fails the native layout test.
 */
class RecordLayoutRowsTest {
    static final Path FOLDER = Path.of(System.getProperty("kelvora.layouts", "tests/layouts"));

    /** The read files the typed API decodes: the texts of its value for the file's record. */
    static final Map<String, Function<byte[], Map<String, String>>> DECODED = new LinkedHashMap<>();

    /** Read files whose record the typed API does not decode, and why. */
    static final Map<String, String> SKIPPED_RECORDS = new LinkedHashMap<>();

    /** Keys of decoded files ("file key") the typed value has no component for, and why. */
    static final Map<String, String> SKIPPED_KEYS = new LinkedHashMap<>();

    static <T> Map<String, String> texts(Map<String, Function<T, String>> formats, T value) {
        Map<String, String> out = new LinkedHashMap<>();
        formats.forEach((key, format) -> out.put(key, format.apply(value)));
        return out;
    }

    /** The text between {@code <tag>} and {@code </tag>} at or after {@code from} ("" when absent). */
    static String element(String doc, String tag, int from) {
        int b = doc.indexOf("<" + tag + ">", from);
        if (b < 0) {
            return "";
        }
        b += tag.length() + 2;
        return doc.substring(b, doc.indexOf("</" + tag + ">", b));
    }

    /** A snapshot of {@code size} zero bytes with {@code record} at {@code at}. */
    static byte[] inSnapshot(int size, int at, byte[] record) {
        byte[] snapshot = new byte[size];
        System.arraycopy(record, 0, snapshot, at, record.length);
        return snapshot;
    }

    static {
        DECODED.put("battery_info", r -> texts(TypedReadsTest.BATTERY, Snapshots.batteryRecord(r)));
        DECODED.put("controller_info", r -> texts(TypedReadsTest.CONTROLLER, Snapshots.controllerRecord(r)));
        DECODED.put("logical_drive_info", r -> texts(TypedReadsTest.LOGICAL, Snapshots.logicalDriveRecord(r, 0)));
        DECODED.put("physical_drive_info", r -> {
            PhysicalDriveInfo d = Snapshots.physicalDriveRecord(r, 0);
            Map<String, String> m = TypedReadsTest.physicalTexts(d);
            // PhysicalDrive.apiDiscover's list: the extent numbers as "%03d".
            m.put("<extents>", d.extents().stream().map(e -> String.format("%03d", e.number()))
                    .collect(Collectors.joining(",")));
            return m;
        });
        // Extend.apiGetAttribute for extent index 1.
        DECODED.put("extent_entry", r -> texts(TypedReadsTest.EXTENT,
                Snapshots.physicalDriveRecord(r, 0).extents().get(1)));
        // The other record of the enclosure reads as zero bytes: no sensors, no counts.
        DECODED.put("enclosure_info", r -> texts(TypedReadsTest.ENCLOSURE,
                Snapshots.enclosureRecords(r, new byte[0x74], 0)));
        DECODED.put("enclosure_status", r -> texts(TypedReadsTest.ENCLOSURE,
                Snapshots.enclosureRecords(new byte[0x50], r, 0)));
        DECODED.put("bad_sector_log", r -> {
            String doc = TypedReadsTest.badSectorLog(Snapshots.badSectorLogRecord(r));
            Map<String, String> m = new LinkedHashMap<>();
            int n = 0;
            for (int at = doc.indexOf("<BSLLog>"); at >= 0; at = doc.indexOf("<BSLLog>", at + 1), n++) {
                for (String tag : List.of("LBA", "Count", "Status", "Flags")) {
                    m.put("<" + tag + n + ">", element(doc, tag, at));
                }
            }
            m.put("<entries>", Integer.toString(n));
            return m;
        });
        // The buffer's first record, after its 64-byte header: 408 bytes.
        DECODED.put("event_record", r -> {
            Event e = Snapshots.eventRecord(Arrays.copyOfRange(r, 0x40, 0x40 + 0x198));
            String doc = TypedReadsTest.document(List.of(e));
            Map<String, String> m = new LinkedHashMap<>();
            for (String tag : List.of("id", "arrayName", "info")) {
                m.put("<" + tag + ">", element(doc, tag, 0));
            }
            for (int i = 0; i < e.parameters().size(); i++) {
                m.put("<parameter" + i + ">", Long.toString(e.parameters().get(i)));
            }
            return m;
        });

        // Records with no entry of their own: placed in the snapshot of the
        // read that answers them, every other section a successful zero answer.
        int controller = Layout.ControllerSnapshot.SIZE;
        DECODED.put("driver_info", r -> texts(TypedReadsTest.CONTROLLER,
                Snapshots.controller(inSnapshot(controller, Layout.ControllerSnapshot.DRIVER, r))));
        DECODED.put("ignore_events", r -> texts(TypedReadsTest.CONTROLLER,
                Snapshots.controller(inSnapshot(controller, Layout.ControllerSnapshot.IGNORE_LIST, r))));
        DECODED.put("firmware_info", r -> texts(TypedReadsTest.CONTROLLER,
                Snapshots.controller(inSnapshot(controller, Layout.ControllerSnapshot.FIRMWARE, r))));
        DECODED.put("controller_settings", r -> texts(TypedReadsTest.CONTROLLER,
                Snapshots.controller(inSnapshot(controller, Layout.ControllerSnapshot.SETTINGS, r))));
        DECODED.put("logical_settings", r -> texts(TypedReadsTest.LOGICAL, Snapshots.logicalDrive(
                inSnapshot(Layout.LogicalDriveSnapshot.SIZE, Layout.LogicalDriveSnapshot.SETTINGS, r), 0)));
        DECODED.put("physical_settings", r -> TypedReadsTest.physicalTexts(Snapshots.physicalDrive(
                inSnapshot(Layout.PhysicalDriveSnapshot.SIZE, Layout.PhysicalDriveSnapshot.SETTINGS, r), 0)));
        DECODED.put("patrol_progress", r -> TypedReadsTest.physicalTexts(Snapshots.physicalDrive(
                inSnapshot(Layout.PhysicalDriveSnapshot.SIZE, Layout.PhysicalDriveSnapshot.PATROL, r), 0)));

        String progress = "the snapshot holds the progress record the drive's status names, chosen by the bridge;"
                + " TypedReadsTest compares these readings with the peer's on the test machines";
        for (String file : List.of("init_progress", "migration_progress", "rebuild_progress", "redundancy_progress")) {
            SKIPPED_RECORDS.put(file, progress);
        }
        SKIPPED_KEYS.put("driver_info <subsystems>",
                "Host.apiDiscover's number also takes the device and subsystem ids; ControllerInfo holds no variant");

        SKIPPED_KEYS.put("controller_info adapterName",
                "the model name is the bridge's, from its model table; a record decoded alone has none");
        SKIPPED_KEYS.put("controller_info <subsystems>",
                "Host.apiDiscover's number also takes the subsystem id and the driver variant; ControllerInfo holds neither");
    }

    static List<LayoutFile> layouts() throws java.io.IOException {
        return LayoutFile.all(FOLDER);
    }

    static Stream<LayoutFile.Section> reads(LayoutFile l) {
        return l.sections.stream().filter(s -> !s.write());
    }

    @TestFactory
    Stream<DynamicTest> everyRowOfADecodedRecordReadsAsItsText() throws java.io.IOException {
        return layouts().stream().filter(l -> DECODED.containsKey(l.name)).flatMap(l -> reads(l).map(s ->
                DynamicTest.dynamicTest(l.name + " " + s.function(), () -> {
                    Map<String, String> typed = DECODED.get(l.name).apply(l.image(s));
                    List<String> wrong = new ArrayList<>();
                    for (LayoutFile.Row r : s.rows()) {
                        if (r.key().equals("-") || SKIPPED_KEYS.containsKey(l.name + " " + r.key())) {
                            continue;
                        }
                        String actual = typed.get(r.key());
                        if (actual == null) {
                            wrong.add(l.name + ".txt:" + r.line() + " " + r.key() + ": no typed value");
                        } else if (!actual.equals(r.text())) {
                            wrong.add(l.name + ".txt:" + r.line() + " " + r.field() + " " + r.key() + ": expected \""
                                    + r.text() + "\", typed \"" + actual + "\"");
                        }
                    }
                    assertEquals(List.of(), wrong);
                })));
    }

    /** Every read file is decoded or skipped with its reason, and every skip still names a row. */
    @Test
    void everyReadRecordIsDecodedOrSkippedByName() throws java.io.IOException {
        List<String> unplaced = new ArrayList<>();
        List<String> readFiles = new ArrayList<>();
        List<String> rowKeys = new ArrayList<>();
        for (LayoutFile l : layouts()) {
            if (reads(l).findAny().isEmpty()) {
                continue;
            }
            readFiles.add(l.name);
            if (!DECODED.containsKey(l.name) && !SKIPPED_RECORDS.containsKey(l.name)) {
                unplaced.add(l.name);
            }
            reads(l).forEach(s -> s.rows().forEach(r -> rowKeys.add(l.name + " " + r.key())));
        }
        assertEquals(List.of(), unplaced, "read files neither decoded nor skipped");
        assertTrue(readFiles.containsAll(DECODED.keySet()), "decoded files without a read section");
        assertTrue(readFiles.containsAll(SKIPPED_RECORDS.keySet()), "skipped files without a read section");
        assertTrue(rowKeys.containsAll(SKIPPED_KEYS.keySet()), "skipped keys that no row names");
    }
}
