package com.kelvora.raidctl.model;

import com.kelvora.raidctl.render.Console;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.render.Units;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.OptionalLong;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.BackgroundActivity;
import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.EnclosureInfo;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.ReadFailure;

/**
 * The text renderer of {@code raidctl show}: the machine as read
 * ({@link Model.Machine}) as an indented tree of subsystems, controllers,
 * and each controller's battery, logical drives, physical drives and
 * enclosures; a part that could not be read is said in its place.
 */
public final class ShowText {
    private ShowText() {
    }

    /** Prints the tree; false when a part could not be read. */
    public static boolean print(Outline outline, Model.Machine machine) {
        boolean complete = true;
        List<Model.SubsystemData> subsystems = new ArrayList<>(machine.subsystems());
        if (subsystems.isEmpty()) {
            outline.heading(0, "No RAID subsystems found.");
        }
        // Controllers in index order: each subsystem where its first controller comes.
        subsystems.sort(Comparator.comparing((Model.SubsystemData s) -> s.controllers().isEmpty() ? null
                : s.controllers().get(0), Comparator.nullsLast(Comparator.<Integer>naturalOrder()))
                .thenComparing(s -> Integer.toUnsignedLong(s.number())));
        for (Model.SubsystemData s : subsystems) {
            outline.heading(0, "Subsystem " + Integer.toUnsignedString(s.number()));
            Map<String, String> fields = new LinkedHashMap<>();
            fields.put("model", s.model() != null ? s.model()
                    : "unreadable, result code " + BridgeFailure.format(s.modelCode()));
            fields.put("UI schema", s.uiSchema());
            outline.fields(1, fields);
            complete &= s.model() != null;
            if (s.listCode() != 0) {
                outline.heading(1, "Controllers: unreadable, result code " + BridgeFailure.format(s.listCode()));
                complete = false;
                continue;
            }
            for (int index : s.controllers()) {
                outline.heading(1, "Controller " + index);
                complete &= controller(outline, 2, machine.controller(index));
            }
        }
        return complete;
    }

    /** One controller's battery, logical drives, physical drives and enclosures; false when any failed. */
    private static boolean controller(Outline outline, int depth, Model.ControllerData c) {
        boolean complete = true;
        ReadFailure info = c.failure(ReadFailure.Part.CONTROLLER, -1).orElse(null);
        if (info != null) {
            outline.heading(depth, DriveReport.unreadable("Controller information", info.code()));
            complete = false;
        }
        complete &= battery(outline, depth, c);
        complete &= arrays(outline, depth, c);
        ReadFailure list = c.failure(ReadFailure.Part.PHYSICAL_DRIVE_LIST, -1).orElse(null);
        if (list != null) {
            outline.heading(depth, DriveReport.unreadable("Physical drives", list.code()));
            complete = false;
        } else {
            Map<Integer, List<Integer>> targets = c.rebuildTargets();
            for (int number : c.reading().physicalDriveNumbers()) {
                PhysicalDriveInfo d = c.reading().physicalDrive(number).orElse(null);
                if (d == null) {
                    int code = c.failure(ReadFailure.Part.PHYSICAL_DRIVE, number).map(ReadFailure::code).orElse(-1);
                    outline.heading(depth, DriveReport.unreadable("Physical drive " + number, code));
                    complete = false;
                    continue;
                }
                outline.heading(depth, "Physical drive " + number);
                outline.fields(depth + 1, DriveReport.of(d, null, targets).summary());
            }
        }
        ReadFailure enclosures = c.failure(ReadFailure.Part.ENCLOSURE_LIST, -1).orElse(null);
        if (enclosures != null) {
            outline.heading(depth, DriveReport.unreadable("Enclosures", enclosures.code()));
            complete = false;
        } else {
            List<Integer> read = c.enclosures().stream().map(EnclosureInfo::number).toList();
            for (int number : c.numbers(ReadFailure.Part.ENCLOSURE, read)) {
                String heading = "Enclosure " + number;
                EnclosureInfo e = c.enclosures().stream().filter(x -> x.number() == number).findFirst().orElse(null);
                if (e == null) {
                    int code = c.failure(ReadFailure.Part.ENCLOSURE, number).map(ReadFailure::code).orElse(-1);
                    outline.heading(depth, DriveReport.unreadable(heading, code));
                    complete = false;
                    continue;
                }
                outline.heading(depth, heading);
                outline.fields(depth + 1, ShowText.enclosureFields(e));
            }
        }
        ReadFailure log = c.failure(ReadFailure.Part.EVENTS, -1).orElse(null);
        if (log != null) {
            // without the log every member of a rebuilding array reads as being rebuilt
            outline.heading(depth, DriveReport.unreadable("Event log", log.code()));
            complete = false;
        }
        return complete;
    }

    /** One controller's battery; false when it could not be read. */
    private static boolean battery(Outline outline, int depth, Model.ControllerData c) {
        BatteryInfo b = c.batteryRecord().orElse(null);
        if (b == null) {
            int code = c.failure(ReadFailure.Part.BATTERY, -1).map(ReadFailure::code).orElse(-1);
            outline.heading(depth, "Battery: unreadable, result code " + BridgeFailure.format(code));
            return false;
        }
        outline.heading(depth, "Battery");
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("present", b.present() ? "yes" : "no");
        if (b.present()) {
            fields.put("state code", Integer.toString(b.stateCode()));  // the library names no states
            fields.put("temperature", Units.twoDecimals(b.temperatureCelsius()) + " " + Console.celsius());
            fields.put("voltage", Units.twoDecimals(b.voltageVolts()) + " V");
            // The record's raw units are thousandths of a unit the library does not name.
            fields.put("remaining capacity", Units.twoDecimals(b.remainingCapacity()) + " (unit not named by the library)");
        }
        outline.fields(depth + 1, fields);
        return true;
    }

    /** Each logical drive: its level as users name it, size, status, activity with progress and members. */
    private static boolean arrays(Outline outline, int depth, Model.ControllerData c) {
        ReadFailure list = c.failure(ReadFailure.Part.LOGICAL_DRIVE_LIST, -1).orElse(null);
        if (list != null) {
            outline.heading(depth, DriveReport.unreadable("Logical drives", list.code()));
            return false;
        }
        boolean complete = true;
        List<Integer> read = c.arrays().stream().map(a -> a.info().number()).toList();
        for (int number : c.numbers(ReadFailure.Part.LOGICAL_DRIVE, read)) {
            Model.ArrayData array = c.arrays().stream().filter(a -> a.info().number() == number).findFirst()
                    .orElse(null);
            if (array == null) {
                int code = c.failure(ReadFailure.Part.LOGICAL_DRIVE, number).map(ReadFailure::code).orElse(-1);
                outline.heading(depth, DriveReport.unreadable("Logical drive " + number, code));
                complete = false;
                continue;
            }
            LogicalDriveInfo info = array.info();
            outline.heading(depth, "Logical drive " + info.number() + ": " + info.name());
            Map<String, String> fields = new LinkedHashMap<>();
            fields.put("RAID level", level(info.raidLevelCode()));
            fields.put("size", Units.humanSize(Long.toUnsignedString(info.sizeBytes())));
            fields.put("status", info.status().description());
            fields.put("activity", activity(array));
            fields.put("members", members(array));
            outline.fields(depth + 1, fields);
        }
        return complete;
    }

    /** A library RAID level code as users name the level; a code no level has as it is. */
    private static String level(int code) {
        try {
            return RaidLevel.ofCode(code).userName();
        } catch (IllegalArgumentException noLevel) {
            return Integer.toString(code);
        }
    }

    /** The running operation with its progress, e.g. "rebuild: 42%, running"; "none" when nothing runs. */
    public static String activity(Model.ArrayData array) {
        LogicalDriveInfo info = array.info();
        BackgroundActivity activity = info.activity();
        if (activity.kind() == ActivityKind.NONE) {
            return "none";
        }
        String name = activity.kind().description();
        if (activity.kind() == ActivityKind.MIGRATION) {
            name = info.targetRaidMode() == info.raidLevelCode() ? "expansion"
                    : "migration to RAID " + level(info.targetRaidMode());
        }
        int percent = array.percent();
        String done = percent < 0 ? "progress unreadable" : percent + "%";
        return name + ": " + done + ", " + activity.stateDescription();
    }

    /**
     * Member drives, each failed or missing one and each rebuild target
     * marked, e.g. "10, 11 (failed)" or "10, 9 (rebuild target)"; RAID 10
     * lists its mirror pairs.
     */
    public static String members(Model.ArrayData array) {
        List<String> marked = new ArrayList<>();
        Map<Integer, String> byDrive = new LinkedHashMap<>();
        for (MemberHealth m : array.members()) {
            String text = m.drive() + mark(m.state());
            marked.add(text);
            byDrive.putIfAbsent(m.drive(), text);
        }
        if (marked.isEmpty()) {
            return "none";
        }
        List<List<Integer>> mirrors = array.info().mirrorPairs();
        if (array.info().raidLevel().orElse(null) != RaidLevel.RAID10) {
            return String.join(", ", marked);
        }
        List<String> pairs = new ArrayList<>();
        for (List<Integer> pair : mirrors) {
            pairs.add(byDrive.get(pair.get(0)) + "+" + byDrive.get(pair.get(1)));
        }
        return String.join(", ", pairs) + " (mirror pairs)";
    }

    /** How a member's state marks it: " (failed)", " (missing)", " (unreadable)", " (rebuild target)" or nothing. */
    public static String mark(MemberHealth.State state) {
        switch (state) {
            case FAILED:
                return " (failed)";
            case MISSING:
                return " (missing)";
            case UNREADABLE:
                return " (unreadable)";
            case REBUILD_TARGET:
                return " (rebuild target)";
            default:
                return "";
        }
    }

    /** An enclosure's counts, then each sensor's reading with its unit, in the order the enclosure lists them. */
    public static Map<String, String> enclosureFields(EnclosureInfo e) {
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("type code", Integer.toString(e.type()));
        fields.put("carriers", Integer.toString(e.carrierCount()));
        fields.put("fans", Integer.toString(e.fanCount()));
        fields.put("temperature sensors", Integer.toString(e.temperatureCount()));
        fields.put("voltage sensors", Integer.toString(e.voltageCount()));
        for (int i = 0; i < e.fanSpeedsRpm().size(); i++) {
            // Numbered from 1, as the enclosure's event texts name them ("fan 2 below 2000 rpm").
            fields.put("fan " + (i + 1), e.fanSpeedsRpm().get(i) + " " + EnclosureInfo.FAN_SPEED_UNIT);
        }
        for (int i = 0; i < e.temperaturesCelsius().size(); i++) {
            fields.put("temperature " + (i + 1), e.temperaturesCelsius().get(i) + " " + Console.celsius());
        }
        supply(fields, "3.3 V supply", e.supply3());
        supply(fields, "5 V supply", e.supply5());
        supply(fields, "12 V supply", e.supply12());
        return fields;
    }

    private static void supply(Map<String, String> fields, String label, OptionalLong millivolts) {
        if (millivolts.isPresent()) {
            fields.put(label, Units.twoDecimals(millivolts.getAsLong() * 0.001) + " V");
        }
    }
}
