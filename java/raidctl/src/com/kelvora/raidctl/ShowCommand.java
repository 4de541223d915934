package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.Battery;
import com.kelvora.raid.Controller;
import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.ResultCode;
import com.kelvora.raid.Subsystem;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSystem;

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
final class ShowCommand implements Callable<Integer>, Output.OwnJson {
    static final String EXIST = "batteryExist";
    static final String STATE = "batteryState";
    static final String TEMPERATURE = "batteryTemperature";
    static final String VOLTAGE = "batteryVoltage";
    static final String CAPACITY = "remainingCapacity";
    static final String MODEL_NAME = "modelName";

    /** Orders decimal identifiers by value, ties and anything else by text. */
    static final Comparator<String> NUMERIC =
            Comparator.comparingLong(ShowCommand::numericValue).thenComparing(Comparator.naturalOrder());

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        if (script.active()) {
            return showScript(spec.commandLine().getOut(), spec.commandLine().getErr(), script);
        }
        return show(spec.commandLine().getOut(), spec.commandLine().getErr());
    }

    /**
     * Prints the machine for a script: a record per controller, logical
     * drive, physical drive and enclosure (see {@link Data#records}).
     */
    static int showScript(PrintWriter out, PrintWriter err, Output.Script script) {
        try (RaidSystem raid = RaidSystem.open()) {
            Data.Machine machine = Data.read(raid, true);
            boolean complete = machine.controllers().stream().allMatch(c -> c.errors().isEmpty());
            Map<String, Object> doc = Data.document("show", complete ? null
                    : Data.error("controller", -1, "some of the information could not be read", Main.EXIT_FAILURE));
            Data.script(out, err, script, Data.records(machine), doc);
            return complete ? 0 : Main.EXIT_FAILURE;
        } catch (RaidException | LinkageError e) {
            Data.script(out, err, script, List.of(), Data.document("show", Data.error("machine",
                    e instanceof RaidException r ? r.code() : -1, e.getMessage(), Main.EXIT_FAILURE)));
            return Main.EXIT_FAILURE;
        }
    }

    /**
     * Prints the machine as one JSON document of data (see {@link Data});
     * when it cannot be read, the document carries the error.
     */
    static int showJson(PrintWriter out) {
        try (RaidSystem raid = RaidSystem.open()) {
            Data.Machine machine = Data.read(raid, true);
            boolean complete = machine.controllers().stream().allMatch(c -> c.errors().isEmpty());
            Map<String, Object> doc = Data.machine(machine);
            if (!complete) {
                doc.put("error", Data.error("controller", -1, "some of the information could not be read",
                        Main.EXIT_FAILURE));
            }
            out.println(Json.write(doc));
            return complete ? 0 : Main.EXIT_FAILURE;
        } catch (RaidException | LinkageError e) {
            Map<String, Object> doc = Data.document("show",
                    Data.error("machine", e instanceof RaidException r ? r.code() : -1, e.getMessage(),
                            Main.EXIT_FAILURE));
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
    static int show(PrintWriter out, PrintWriter err) {
        if (Output.json()) {
            return showJson(out);
        }
        Outline outline = new Outline(out);
        boolean complete = true;
        try (Session session = Session.open()) {
            List<String> subsystems = session.subsystems();
            subsystems.sort(NUMERIC);
            if (subsystems.isEmpty()) {
                out.println("No RAID subsystems found.");
            }
            // Controllers in index order: each subsystem where its first controller comes.
            Map<String, List<String>> groups = new LinkedHashMap<>();
            Map<String, Integer> codes = new LinkedHashMap<>();
            for (String subsystem : subsystems) {
                List<String> controllers = new ArrayList<>();
                int code = Subsystem.apiDiscover(subsystem, controllers);
                controllers.sort(NUMERIC);
                groups.put(subsystem, controllers);
                codes.put(subsystem, code);
            }
            subsystems.sort(Comparator.comparing((String s) -> groups.get(s).isEmpty() ? null : groups.get(s).get(0),
                    Comparator.nullsLast(NUMERIC)).thenComparing(NUMERIC));
            for (String subsystem : subsystems) {
                outline.heading(0, "Subsystem " + subsystem);
                complete &= showModel(outline, 1, subsystem);
                int code = codes.get(subsystem);
                if (code != ResultCode.SUCCESS) {
                    outline.heading(1, "Controllers: unreadable, result code " + BridgeFailure.format(code));
                    complete = false;
                    continue;
                }
                for (String controller : groups.get(subsystem)) {
                    outline.heading(1, "Controller " + controller);
                    complete &= showBattery(outline, 2, subsystem, controller);
                    complete &= showArrays(outline, 2, controller);
                    complete &= showDrives(outline, 2, controller);
                    complete &= showEnclosures(outline, 2, controller);
                }
            }
        }
        return DrivesCommand.finish(out, err, complete);
    }

    /** Prints a subsystem's model name and UI schema file; false when the name could not be read. */
    private static boolean showModel(Outline outline, int depth, String subsystem) {
        Hashtable<String, String> attributes = new Hashtable<>();
        attributes.put(MODEL_NAME, "");
        int code = Subsystem.apiGetAttribute(subsystem, attributes);
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("model", code == ResultCode.SUCCESS
                ? attributes.get(MODEL_NAME) : "unreadable, result code " + BridgeFailure.format(code));
        fields.put("UI schema", Subsystem.apiGetUISchema(subsystem));
        outline.fields(depth, fields);
        return code == ResultCode.SUCCESS;
    }

    /** Prints one controller's battery; false when it could not be read. */
    private static boolean showBattery(Outline outline, int depth, String subsystem, String controller) {
        Hashtable<String, String> attributes = new Hashtable<>();
        for (String key : new String[] {EXIST, STATE, TEMPERATURE, VOLTAGE, CAPACITY}) {
            attributes.put(key, "");
        }
        int code = Battery.apiGetAttribute(subsystem, controller, attributes);
        if (code != ResultCode.SUCCESS) {
            outline.heading(depth, "Battery: unreadable, result code " + BridgeFailure.format(code));
            return false;
        }
        outline.heading(depth, "Battery");
        Map<String, String> fields = new LinkedHashMap<>();
        boolean present = "1".equals(attributes.get(EXIST));
        fields.put("present", present ? "yes" : "no");
        if (present) {
            fields.put("state code", attributes.get(STATE));  // the library names no states
            fields.put("temperature", attributes.get(TEMPERATURE) + " " + Console.celsius());
            fields.put("voltage", attributes.get(VOLTAGE) + " V");
            fields.put("remaining capacity", attributes.get(CAPACITY));
        }
        outline.fields(depth + 1, fields);
        return true;
    }

    /** The children of one kind, in order; null (with a line in place) when they cannot be listed. */
    private static List<String> children(Outline outline, int depth, String controller, String kind, String what) {
        List<String> ids = new ArrayList<>();
        int code = Controller.apiDiscover("", controller, kind, ids);
        if (code != ResultCode.SUCCESS) {
            outline.heading(depth, what + ": unreadable, result code " + BridgeFailure.format(code));
            return null;
        }
        ids.sort(NUMERIC);
        return ids;
    }

    private static final String[] ARRAY_KEYS = {
        "driveName", "raidLevel", "driveSize", "driveStatus", "driveActivity", "driveActivityState",
        "drivesInLogicalDrive", "targetRaidMode",
    };

    /** Each logical drive: its level as users name it, size, status, activity with progress and members. */
    private static boolean showArrays(Outline outline, int depth, String controller) {
        List<String> ids = children(outline, depth, controller, "LD", "Logical drives");
        if (ids == null) {
            return false;
        }
        boolean complete = true;
        for (String id : ids) {
            Hashtable<String, String> a = new Hashtable<>();
            for (String key : ARRAY_KEYS) {
                a.put(key, "");
            }
            int code = LogicalDrive.apiGetAttribute("", controller, id, a);
            if (code != ResultCode.SUCCESS) {
                outline.heading(depth, "Logical drive " + Ids.show(id) + ": unreadable, result code "
                        + BridgeFailure.format(code));
                complete = false;
                continue;
            }
            outline.heading(depth, "Logical drive " + Ids.show(id) + ": " + a.get("driveName"));
            Map<String, String> fields = new LinkedHashMap<>();
            fields.put("RAID level", LogicalDrives.levelName(a.get("raidLevel")));
            fields.put("size", LogicalDrives.humanSize(a.get("driveSize")));
            fields.put("status", LogicalDrives.status(a.get("driveStatus")));
            fields.put("activity", LogicalDrives.activity(controller, id, a));
            fields.put("members", LogicalDrives.members(controller, id, a));
            outline.fields(depth + 1, fields);
        }
        return complete;
    }

    /** Each physical drive: model, size and the use of its extents. */
    private static boolean showDrives(Outline outline, int depth, String controller) {
        List<String> ids = children(outline, depth, controller, "PD", "Physical drives");
        if (ids == null) {
            return false;
        }
        boolean complete = true;
        for (String id : ids) {
            DriveReport report = DriveReport.read(controller, id);
            if (!report.readable()) {
                outline.heading(depth, DriveReport.unreadable("Physical drive " + Ids.show(id), report.code()));
                complete = false;
                continue;
            }
            outline.heading(depth, "Physical drive " + Ids.show(id));
            outline.fields(depth + 1, report.summary());
        }
        return complete;
    }

    private static boolean showEnclosures(Outline outline, int depth, String controller) {
        List<String> ids = children(outline, depth, controller, "EC", "Enclosures");
        if (ids == null) {
            return false;
        }
        boolean complete = true;
        for (String id : ids) {
            complete &= EnclosuresCommand.show(outline, depth, controller, id);
        }
        return complete;
    }

    private static long numericValue(String id) {
        try {
            return Long.parseLong(id);
        } catch (NumberFormatException notDecimal) {
            return Long.MAX_VALUE;
        }
    }
}
