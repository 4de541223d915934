package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.BackgroundActivity;
import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.RaidLogicalDrive;
import com.kelvora.raid.api.RaidPhysicalDrive;
import com.kelvora.raid.api.RaidSubsystem;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl show}: the whole machine as an indented tree: subsystems,
 * controllers, and each controller's battery, logical drives, physical
 * drives and enclosures.
 */
@Command(name = "show",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Shows the whole machine as a tree: the RAID subsystems with their model and UI schema,"
                + " their controllers, and each controller's battery, logical drives (RAID level, size, status,"
                + " activity with progress, members), physical drives (model, size, use of their extents) and"
                + " enclosures.")
final class ShowCommand implements Callable<Integer> {

    /** Orders decimal identifiers by value, ties and anything else by text. */
    static final Comparator<String> NUMERIC =
            Comparator.comparingLong(ShowCommand::numericValue).thenComparing(Comparator.naturalOrder());

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        Run run = Run.of(spec);
        if (script.active()) {
            return showScript(run, script);
        }
        return show(run);
    }

    /**
     * Prints the machine for a script: a record per controller, logical
     * drive, physical drive and enclosure (see {@link Data#records}).
     */
    static int showScript(Run run, Output.Script script) {
        PrintWriter out = run.out();
        PrintWriter err = run.err();
        try {
            Data.Machine machine = Data.read(run.session());
            boolean complete = machine.controllers().stream().allMatch(c -> c.errors().isEmpty());
            Map<String, Object> doc = Data.document("show", complete ? null
                    : Data.error("controller", -1, "some of the information could not be read", Main.EXIT_FAILURE));
            Data.script(out, err, script, Data.records(machine), doc);
            return complete ? 0 : Main.EXIT_FAILURE;
        } catch (BridgeFailure | RaidException e) {
            Data.script(out, err, script, List.of(), Data.document("show", Data.machineError(e)));
            return Main.EXIT_FAILURE;
        }
    }

    /**
     * Prints the machine as one JSON document of data (see {@link Data});
     * when it cannot be read, the document carries the error.
     */
    static int showJson(Run run) {
        PrintWriter out = run.out();
        try {
            Data.Machine machine = Data.read(run.session());
            boolean complete = machine.controllers().stream().allMatch(c -> c.errors().isEmpty());
            Map<String, Object> doc = Data.machine(machine);
            if (!complete) {
                doc.put("error", Data.error("controller", -1, "some of the information could not be read",
                        Main.EXIT_FAILURE));
            }
            out.println(Json.write(doc));
            return complete ? 0 : Main.EXIT_FAILURE;
        } catch (BridgeFailure | RaidException e) {
            Map<String, Object> doc = Data.document("show", Data.machineError(e));
            doc.put("controllers", List.of());
            out.println(Json.write(doc));
            return Main.EXIT_FAILURE;
        }
    }

    /**
     * Prints the tree. Parts that cannot be read are reported in place and
     * make the exit status {@link Main#EXIT_FAILURE}; failing to open the
     * session or to list the subsystems throws {@link BridgeFailure}.
     */
    static int show(Run run) {
        if (run.json()) {
            return showJson(run);
        }
        PrintWriter out = run.out();
        Outline outline = new Outline(out);
        boolean complete = true;
        List<RaidSubsystem> subsystems = new ArrayList<>(run.subsystems());
        if (subsystems.isEmpty()) {
            out.println("No RAID subsystems found.");
        }
        // Controllers in index order: each subsystem where its first controller comes.
        Map<RaidSubsystem, List<RaidController>> groups = new LinkedHashMap<>();
        Map<RaidSubsystem, Integer> codes = new LinkedHashMap<>();
        for (RaidSubsystem subsystem : subsystems) {
            List<RaidController> controllers = new ArrayList<>();
            int code = ResultCode.SUCCESS;
            try {
                controllers.addAll(subsystem.controllers());
            } catch (RaidException e) {
                code = e.code();
            }
            controllers.sort(Comparator.comparingInt(RaidController::index));
            groups.put(subsystem, controllers);
            codes.put(subsystem, code);
        }
        subsystems.sort(Comparator.comparing((RaidSubsystem s) -> groups.get(s).isEmpty() ? null
                : groups.get(s).get(0).index(), Comparator.nullsLast(Comparator.<Integer>naturalOrder()))
                .thenComparing(s -> Integer.toUnsignedLong(s.number())));
        for (RaidSubsystem subsystem : subsystems) {
            outline.heading(0, "Subsystem " + Integer.toUnsignedString(subsystem.number()));
            complete &= showModel(outline, 1, subsystem);
            int code = codes.get(subsystem);
            if (code != ResultCode.SUCCESS) {
                outline.heading(1, "Controllers: unreadable, result code " + BridgeFailure.format(code));
                complete = false;
                continue;
            }
            for (RaidController controller : groups.get(subsystem)) {
                outline.heading(1, "Controller " + controller.index());
                complete &= showController(outline, 2, controller);
            }
        }
        return DrivesCommand.finish(out, run.err(), complete);
    }

    /** Prints a subsystem's model name and UI schema file; false when the name could not be read. */
    private static boolean showModel(Outline outline, int depth, RaidSubsystem subsystem) {
        Map<String, String> fields = new LinkedHashMap<>();
        boolean read = true;
        try {
            fields.put("model", subsystem.modelName());
        } catch (RaidException e) {
            fields.put("model", "unreadable, result code " + BridgeFailure.format(e.code()));
            read = false;
        }
        fields.put("UI schema", subsystem.uiSchema());
        outline.fields(depth, fields);
        return read;
    }

    /** Prints one controller's battery, logical drives, physical drives and enclosures; false when any failed. */
    private static boolean showController(Outline outline, int depth, RaidController controller) {
        boolean complete = showBattery(outline, depth, controller);
        // The drives are read first: the logical drives' members are judged by their extents.
        List<RaidPhysicalDrive> handles = null;
        int drivesCode = ResultCode.SUCCESS;
        try {
            handles = new ArrayList<>(controller.physicalDrives());
            handles.sort(Comparator.comparingInt(RaidPhysicalDrive::number));
        } catch (RaidException e) {
            drivesCode = e.code();
        }
        Map<Integer, PhysicalDriveInfo> drives = new LinkedHashMap<>();
        Map<Integer, Integer> driveCodes = new LinkedHashMap<>();
        for (RaidPhysicalDrive d : handles == null ? List.<RaidPhysicalDrive>of() : handles) {
            try {
                drives.put(d.number(), d.info());
            } catch (RaidException e) {
                driveCodes.put(d.number(), e.code());
            }
        }
        LazyTargets targets = new LazyTargets(controller);
        java.util.Set<Integer> unreadable = new java.util.HashSet<>(driveCodes.keySet());
        complete &= showArrays(outline, depth, controller, new ArrayList<>(drives.values()), unreadable,
                handles == null, targets);

        if (handles == null) {
            outline.heading(depth, DriveReport.unreadable("Physical drives", drivesCode));
            complete = false;
        } else {
            for (RaidPhysicalDrive d : handles) {
                PhysicalDriveInfo info = drives.get(d.number());
                if (info == null) {
                    outline.heading(depth, DriveReport.unreadable("Physical drive " + d.number(),
                            driveCodes.get(d.number())));
                    complete = false;
                    continue;
                }
                outline.heading(depth, "Physical drive " + d.number());
                outline.fields(depth + 1, DriveReport.of(info, controller, targets).summary());
            }
        }

        List<Integer> enclosures;
        try {
            enclosures = new ArrayList<>(controller.enclosureNumbers());
        } catch (RaidException e) {
            outline.heading(depth, DriveReport.unreadable("Enclosures", e.code()));
            return false;
        }
        enclosures.sort(null);
        for (int enclosure : enclosures) {
            complete &= EnclosuresCommand.show(outline, depth, controller, enclosure);
        }
        return complete;
    }

    /** A controller's rebuild targets, read from its log on the first look. */
    private static final class LazyTargets extends java.util.AbstractMap<Integer, List<Integer>> {
        private final RaidController controller;
        private List<com.kelvora.raid.api.Event> log;
        private Map<Integer, List<Integer>> read;

        LazyTargets(RaidController controller) {
            this.controller = controller;
        }

        /** The controller's log, empty when it cannot be read. */
        List<com.kelvora.raid.api.Event> log() {
            if (log == null) {
                try {
                    log = controller.events();
                } catch (RaidException unreadable) {
                    log = List.of();  // without the log every member of a rebuilding array reads as being rebuilt
                }
            }
            return log;
        }

        @Override
        public java.util.Set<Map.Entry<Integer, List<Integer>>> entrySet() {
            if (read == null) {
                read = com.kelvora.raid.api.MemberHealth.rebuildTargets(log());
            }
            return read.entrySet();
        }
    }

    /** Prints one controller's battery; false when it could not be read. */
    private static boolean showBattery(Outline outline, int depth, RaidController controller) {
        BatteryInfo b;
        try {
            b = controller.batteryInfo();
        } catch (RaidException e) {
            outline.heading(depth, "Battery: unreadable, result code " + BridgeFailure.format(e.code()));
            return false;
        }
        outline.heading(depth, "Battery");
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("present", b.present() ? "yes" : "no");
        if (b.present()) {
            fields.put("state code", Integer.toString(b.stateCode()));  // the maker's library names no states
            fields.put("temperature", Units.twoDecimals(b.temperatureCelsius()) + " " + Console.celsius());
            fields.put("voltage", Units.twoDecimals(b.voltageVolts()) + " V");
            // The record's raw units are thousandths of a unit the library does not name.
            fields.put("remaining capacity", Units.twoDecimals(b.remainingCapacity()) + " (unit not named by the library)");
        }
        outline.fields(depth + 1, fields);
        return true;
    }

    /** Each logical drive: its level as users name it, size, status, activity with progress and members. */
    private static boolean showArrays(Outline outline, int depth, RaidController controller,
            List<PhysicalDriveInfo> drives, java.util.Set<Integer> unreadable, boolean noDriveList,
            LazyTargets targets) {
        List<RaidLogicalDrive> handles;
        try {
            handles = new ArrayList<>(controller.logicalDrives());
        } catch (RaidException e) {
            outline.heading(depth, DriveReport.unreadable("Logical drives", e.code()));
            return false;
        }
        handles.sort(Comparator.comparingInt(RaidLogicalDrive::number));
        boolean complete = true;
        for (RaidLogicalDrive d : handles) {
            LogicalDriveInfo info;
            try {
                info = d.info();
            } catch (RaidException e) {
                outline.heading(depth, DriveReport.unreadable("Logical drive " + d.number(), e.code()));
                complete = false;
                continue;
            }
            java.util.Set<Integer> notRead = noDriveList ? new java.util.HashSet<>(info.members()) : unreadable;
            Data.ArrayData array = new Data.ArrayData(info, Data.members(com.kelvora.raid.api.MemberHealth.of(info,
                    drives, notRead, targets.log())), null);
            outline.heading(depth, "Logical drive " + info.number() + ": " + info.name());
            Map<String, String> fields = new LinkedHashMap<>();
            fields.put("RAID level", level(info.raidLevelCode()));
            fields.put("size", LogicalDrives.humanSize(Long.toUnsignedString(info.sizeBytes())));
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
    static String activity(Data.ArrayData array) {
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
    static String members(Data.ArrayData array) {
        List<String> marked = new ArrayList<>();
        Map<Integer, String> byDrive = new LinkedHashMap<>();
        for (Data.Member m : array.members()) {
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
    private static String mark(Data.MemberState state) {
        switch (state) {
            case FAILED:
                return " (failed)";
            case MISSING:
                return " (missing)";
            case UNREADABLE:
                return " (unreadable)";
            case REBUILDING:
                return " (rebuild target)";
            default:
                return "";
        }
    }

    private static long numericValue(String id) {
        try {
            return Long.parseLong(id);
        } catch (NumberFormatException notDecimal) {
            return Long.MAX_VALUE;
        }
    }
}
