package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Optional;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.ArrayHealth;
import com.kelvora.raid.api.ControllerReading;
import com.kelvora.raid.api.DriveHealth;
import com.kelvora.raid.api.Health;
import com.kelvora.raid.api.HealthLimits;
import com.kelvora.raid.api.MachineReading;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.ReadFailure;
import com.kelvora.raid.api.BadSector;
import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.EnclosureInfo;
import com.kelvora.raid.api.Event;
import com.kelvora.raid.api.ExtentInfo;
import com.kelvora.raid.api.ExtentUse;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.ProgressReadings;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSystem;

/**
 * The machine as data, read through the typed API: what {@code --json}
 * prints and what {@code status} judges. Values are numbers, booleans,
 * lower-case words for states, lists for members and extents, sizes in
 * bytes, {@code null} where there is nothing; keys never change with the
 * locale or the terminal. {@code raidctl.schema.json} describes the
 * documents.
 */
final class Data {
    /** The version of the documents' shape; grows when a key changes meaning or goes away. */
    static final int FORMAT_VERSION = 2;

    /** A read of the whole machine: its controllers in index order, and its health. */
    record Machine(List<ControllerData> controllers, Health health) {
    }

    /** One controller as read, with its drives; a part that could not be read is null with its error. */
    record ControllerData(RaidController handle, ControllerInfo info, Optional<BatteryInfo> battery,
            List<ArrayData> arrays, List<PhysicalDriveInfo> drives, List<EnclosureInfo> enclosures,
            List<Map<String, Object>> errors, List<Integer> unreadableDrives) {
    }

    /** One logical drive with the state of each of its members, and its health (null when not judged). */
    record ArrayData(LogicalDriveInfo info, List<Member> members, ArrayHealth health) {
        /** The progress of the running operation in percent, or -1 when none runs or it was not read. */
        int percent() {
            Optional<ProgressReadings> p = info.progress();
            if (p.isEmpty()) {
                return info.activity().progress().orElse(-1);
            }
            switch (info.activity().kind()) {
                case REDUNDANCY_CHECK:
                case SYNCHRONIZATION:
                    return p.get().redundancyCheck();
                case REBUILD:
                    return p.get().rebuild();
                case MIGRATION:
                    return p.get().migration();
                case INITIALIZATION:
                    return p.get().initialization();
                default:
                    return -1;
            }
        }
    }

    /** A member drive of an array, its extent there, and whether it serves. */
    record Member(int drive, Integer extent, MemberState state) {
    }

    /**
     * What a member contributes, in the documents' words, as the health
     * model ({@link MemberHealth}) judges it: online (serving, also as a
     * rebuild's source), rebuilding (a rebuild's target, not yet holding the
     * array's data), failed, missing, or unreadable (its drive could not be
     * read: neither missing nor failed, but not known).
     */
    enum MemberState {
        /** Present and working (also a source of a rebuild). */
        ONLINE,
        /** Being rebuilt: a rebuild's target. */
        REBUILDING,
        /** Its drive or extent has failed. */
        FAILED,
        /** The drive or the array's extent on it is not there. */
        MISSING,
        /** Its drive could not be read. */
        UNREADABLE;

        static MemberState of(MemberHealth.State s) {
            switch (s) {
                case SERVING:
                    return ONLINE;
                case REBUILD_TARGET:
                    return REBUILDING;
                case FAILED:
                    return FAILED;
                case MISSING:
                    return MISSING;
                default:
                    return UNREADABLE;
            }
        }
    }

    /** The members as the documents list them. */
    static List<Member> members(List<MemberHealth> members) {
        List<Member> out = new ArrayList<>();
        for (MemberHealth m : members) {
            out.add(new Member(m.drive(), m.extent().isPresent() ? m.extent().getAsInt() : null,
                    MemberState.of(m.state())));
        }
        return out;
    }

    private Data() {
    }

    /** A stable lower-case word for an enum constant: {@code REDUNDANCY_CHECK} is "redundancy_check". */
    static String word(Enum<?> e) {
        return e == null ? null : e.name().toLowerCase(Locale.ROOT);
    }

    /**
     * Reads the machine and judges its health. Parts of a controller that
     * cannot be read are left out and listed in its errors; the session and
     * the controller list must be readable (else {@link RaidException}).
     */
    static Machine read(RaidSystem raid) {
        List<RaidController> all = new ArrayList<>(raid.controllers());
        all.sort(Comparator.comparingInt(RaidController::index));
        return read(all);
    }

    /** Reads the controllers given and judges their health. */
    static Machine read(List<RaidController> controllers) {
        List<RaidController> all = new ArrayList<>(controllers);
        all.sort(Comparator.comparingInt(RaidController::index));
        MachineReading reading = MachineReading.read(all);
        Health health = Health.judge(reading, HealthLimits.DEFAULTS);
        List<ControllerData> out = new ArrayList<>();
        for (int k = 0; k < all.size(); k++) {
            out.add(controllerData(all.get(k), reading.controllers().get(k), health));
        }
        return new Machine(out, health);
    }

    static ControllerData read(RaidController c) {
        return read(List.of(c)).controllers().get(0);
    }

    private static ControllerData controllerData(RaidController c, ControllerReading r, Health health) {
        List<Map<String, Object>> errors = new ArrayList<>();
        for (ReadFailure f : r.failures()) {
            errors.add(error(what(f), f.code(), f.message(), Main.EXIT_FAILURE));
        }
        List<ArrayData> arrays = new ArrayList<>();
        for (ArrayHealth a : health.arrays()) {
            if (a.controller() == c.index()) {
                arrays.add(new ArrayData(a.info(), members(a.members()), a));
            }
        }
        List<Integer> unreadable = health.drives().stream()
                .filter(d -> d.controller() == c.index() && d.state() == DriveHealth.State.UNREADABLE)
                .map(DriveHealth::number).toList();
        return new ControllerData(c, r.info().orElse(null), r.battery().filter(BatteryInfo::present), arrays,
                r.physicalDrives(), r.enclosures(), errors, unreadable);
    }

    /** What the documents' errors call a part that could not be read. */
    private static String what(ReadFailure f) {
        switch (f.part()) {
            case CONTROLLER:
                return "controller";
            case BATTERY:
                return "battery";
            case LOGICAL_DRIVE_LIST:
                return "logical drives";
            case LOGICAL_DRIVE:
                return "logical drive " + f.number();
            case PHYSICAL_DRIVE_LIST:
                return "physical drives";
            case PHYSICAL_DRIVE:
                return "physical drive " + f.number();
            case ENCLOSURE_LIST:
                return "enclosures";
            case ENCLOSURE:
                return "enclosure " + f.number();
            default:
                return "events";
        }
    }

    /**
     * The drives each logical drive's latest rebuild writes onto, as the
     * controller's log names them; empty when the log cannot be read.
     */
    static Map<Integer, List<Integer>> rebuildTargets(RaidController c) {
        try {
            return MemberHealth.rebuildTargets(c.events());
        } catch (RaidException unreadable) {
            // without the log every member of a rebuilding array reads as being rebuilt
            return Map.of();
        }
    }

    /** The error object of the documents. */
    static Map<String, Object> error(String what, int code, String message, int exitStatus) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("what", what);
        m.put("code", code);
        m.put("message", message);
        m.put("exit_status", exitStatus);
        return m;
    }

    /** The error of a document whose machine could not be read at all: the session or the controller list. */
    static Map<String, Object> machineError(RuntimeException e) {
        int code = e instanceof RaidException r ? r.code() : e instanceof BridgeFailure b ? b.code() : -1;
        return error("machine", code, e.getMessage(), Main.EXIT_FAILURE);
    }

    /** The top of every document: its format, the command, and the error that ended it (or null). */
    static Map<String, Object> document(String command, Map<String, Object> error) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("format_version", FORMAT_VERSION);
        m.put("command", command);
        m.put("error", error);
        return m;
    }

    static Map<String, Object> machine(Machine machine) {
        Map<String, Object> m = document("show", null);
        List<Object> list = new ArrayList<>();
        machine.controllers().forEach(c -> list.add(controller(c)));
        m.put("controllers", list);
        return m;
    }

    static Map<String, Object> controller(ControllerData c) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("index", c.handle().index());
        m.put("subsystem", c.handle().subsystem().number());
        ControllerInfo i = c.info();
        m.put("model", i == null ? null : i.identity().modelName());
        m.put("serial_number", i == null ? null : i.identity().serialNumber());
        m.put("firmware_version", i == null ? null : i.versions().firmware().toString());
        m.put("memory_bytes", i == null ? null : (long) i.memory().sizeMib() << 20);
        m.put("battery", c.battery().map(Data::battery).orElse(null));
        List<Object> arrays = new ArrayList<>();
        c.arrays().forEach(a -> arrays.add(array(a)));
        m.put("logical_drives", arrays);
        List<Object> drives = new ArrayList<>();
        c.drives().forEach(d -> drives.add(physicalDrive(d)));
        m.put("physical_drives", drives);
        List<Object> enclosures = new ArrayList<>();
        c.enclosures().forEach(e -> enclosures.add(enclosure(e)));
        m.put("enclosures", enclosures);
        m.put("errors", c.errors());
        return m;
    }

    static Map<String, Object> battery(BatteryInfo b) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("present", b.present());
        m.put("state_code", b.present() ? b.stateCode() : null);
        m.put("temperature_celsius", b.present() ? Math.round(b.temperatureCelsius() * 100) / 100.0 : null);
        m.put("voltage_millivolts", b.present() ? b.voltageMillivolts() : null);
        m.put("remaining_capacity", b.present() ? b.remainingCapacity() : null);
        return m;
    }

    static Map<String, Object> array(ArrayData a) {
        LogicalDriveInfo i = a.info();
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("number", i.number());
        m.put("name", i.name());
        m.put("raid_level", i.raidLevel().map(l -> l.userName()).orElse(null));
        m.put("raid_level_code", i.raidLevelCode());
        m.put("status", word(i.status()));
        m.put("size_bytes", i.sizeBytes());
        m.put("stripe_kib", i.stripeSizeKib());
        m.put("sector_size_bytes", i.sectorSize());
        m.put("write_cache", i.writeCache().userName());
        m.put("read_ahead", i.readAhead());
        List<Object> members = new ArrayList<>();
        for (Member mb : a.members()) {
            Map<String, Object> x = new LinkedHashMap<>();
            x.put("drive", mb.drive());
            x.put("extent", mb.extent());
            x.put("state", word(mb.state()));
            members.add(x);
        }
        m.put("members", members);
        m.put("activity", activity(a));
        return m;
    }

    static Map<String, Object> activity(ArrayData a) {
        ActivityKind kind = a.info().activity().kind();
        if (kind == ActivityKind.NONE) {
            return null;
        }
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("kind", word(kind));
        int state = a.info().activity().stateCode();
        m.put("state", state == 1 ? "running" : state == 2 ? "paused" : "state_" + state);
        int percent = a.percent();
        m.put("percent", percent < 0 ? null : percent);
        java.time.Instant started = a.info().activity().startTime();
        m.put("start_time", started == null ? null : started.getEpochSecond());
        return m;
    }

    static Map<String, Object> physicalDrive(PhysicalDriveInfo d) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("number", d.number());
        m.put("model", d.model());
        m.put("serial_number", d.serialNumber());
        m.put("firmware", d.firmware());
        m.put("size_bytes", d.sizeBytes());
        m.put("port", port(d));
        m.put("enclosure", d.enclosureId());
        List<Object> extents = new ArrayList<>();
        for (ExtentInfo e : d.extents()) {
            Map<String, Object> x = new LinkedHashMap<>();
            x.put("number", e.number());
            x.put("start_lba", e.startLba());
            x.put("size_bytes", e.sizeBytes());
            x.put("use", word(e.use()));
            x.put("logical_drive", e.use() == ExtentUse.IN_ARRAY || e.use() == ExtentUse.DEDICATED_SPARE
                    ? e.arrayId() : null);
            x.put("functional", e.functional());
            x.put("maintenance", word(e.maintenance()));
            extents.add(x);
        }
        m.put("extents", extents);
        List<Object> bad = new ArrayList<>();
        for (BadSector b : d.badSectors()) {
            Map<String, Object> x = new LinkedHashMap<>();
            x.put("lba", b.lba());
            x.put("sectors", b.count());
            x.put("status_code", b.status());
            x.put("flags", b.flags());
            bad.add(x);
        }
        m.put("bad_sectors", bad);
        return m;
    }

    /**
     * The port a drive is on as the controller counts its ports (from 0, as
     * 'raidctl controller' lists them and configure's port keys name them);
     * the drive record counts from 1.
     */
    static int port(PhysicalDriveInfo d) {
        return d.portNumber() - 1;
    }

    static Map<String, Object> enclosure(EnclosureInfo e) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("number", e.number());
        m.put("type_code", e.type());
        m.put("carriers", e.carrierCount());
        m.put("fan_rpm", e.fanSpeedsRpm());
        m.put("temperatures_celsius", e.temperaturesCelsius());
        m.put("supply_3v3_millivolts", e.supply3Millivolts());
        m.put("supply_5v_millivolts", e.supply5Millivolts());
        m.put("supply_12v_millivolts", e.supply12Millivolts());
        return m;
    }

    /** What a listing puts into its document from the controllers it read. */
    interface Fill {
        /**
         * Adds the listing's entries to the document.
         *
         * @return null, or the error that makes the command fail (an object the command names is not there)
         */
        Map<String, Object> fill(Map<String, Object> document, List<ControllerData> controllers);
    }

    /**
     * Prints one listing's document: reads the controllers named (all when
     * none is), lets {@code fill} add the entries, and puts in the error
     * that stopped it: a controller this machine does not have (exit 2), a
     * part that could not be read (exit 1), a machine that could not be
     * read at all (exit 1).
     *
     * @return the exit status
     */
    static int print(Run run, String command, List<Integer> controllers, Fill fill) {
        Map<String, Object> doc = document(command, null);
        int exit = build(run, doc, controllers, fill);
        run.out().println(Json.write(doc));
        return exit;
    }

    /**
     * Prints one listing's entries (the document's list {@code listKey}) as
     * {@code script} asks, the error that stopped it on {@code err};
     * otherwise as {@link #print(PrintWriter, String, List, boolean, Fill)}.
     *
     * @return the exit status
     */
    static int print(Run run, String command, List<Integer> controllers,
            Output.Script script, String listKey, Fill fill) {
        Map<String, Object> doc = document(command, null);
        int exit = build(run, doc, controllers, fill);
        Object list = doc.get(listKey);
        script(run.out(), run.err(), script, list instanceof List<?> l ? l : List.of(), doc);
        return exit;
    }

    /** Prints records for a script, and the document's error (if any) on {@code err}. */
    static void script(PrintWriter out, PrintWriter err, Output.Script script, List<?> records,
            Map<String, Object> doc) {
        List<Object> steady = new ArrayList<>();
        records.forEach(r -> steady.add(steady(r)));
        script.print(out, steady);
        if (doc.get("error") instanceof Map<?, ?> e) {
            err.println("raidctl: " + e.get("what") + ": " + e.get("message"));
            err.flush();
        }
    }

    /**
     * A record whose objects that may be null are there with null values,
     * so that every record of a kind has the same fields for a script.
     */
    static Object steadyRecord(Object record) {
        return steady(record);
    }

    private static Object steady(Object record) {
        if (!(record instanceof Map<?, ?> m)) {
            return record;
        }
        Map<String, Object> out = new LinkedHashMap<>();
        m.forEach((k, v) -> out.put(String.valueOf(k), v));
        if (out.containsKey("activity") && out.get("activity") == null) {
            out.put("activity", nulls("kind", "state", "percent", "start_time"));
        }
        if (out.containsKey("battery") && out.get("battery") == null) {
            out.put("battery", nulls("present", "state_code", "temperature_celsius", "voltage_millivolts",
                    "remaining_capacity"));
        }
        return out;
    }

    private static Map<String, Object> nulls(String... keys) {
        Map<String, Object> m = new LinkedHashMap<>();
        for (String k : keys) {
            m.put(k, null);
        }
        return m;
    }

    /**
     * The machine as records for a script: per controller a record, then
     * one per logical drive, physical drive and enclosure, each with its
     * kind ("controller", "logical_drive", "physical_drive", "enclosure")
     * first and its controller's index second.
     */
    static List<Object> records(Machine machine) {
        List<Object> out = new ArrayList<>();
        for (ControllerData c : machine.controllers()) {
            Map<String, Object> whole = controller(c);
            Map<String, Object> own = new LinkedHashMap<>();
            own.put("kind", "controller");
            own.put("controller", whole.remove("index"));
            for (String list : new String[] {"logical_drives", "physical_drives", "enclosures", "errors"}) {
                whole.remove(list);
            }
            own.putAll(whole);
            out.add(own);
            c.arrays().forEach(a -> out.add(kind("logical_drive", c, array(a))));
            c.drives().forEach(d -> out.add(kind("physical_drive", c, physicalDrive(d))));
            c.enclosures().forEach(e -> out.add(kind("enclosure", c, enclosure(e))));
        }
        return out;
    }

    private static Map<String, Object> kind(String kind, ControllerData c, Map<String, Object> fields) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("kind", kind);
        m.put("controller", c.handle().index());
        m.putAll(fields);
        return m;
    }

    private static int build(Run run, Map<String, Object> doc, List<Integer> controllers, Fill fill) {
        int exit = 0;
        try {
            RaidSystem raid = run.session();
            List<RaidController> all = new ArrayList<>(raid.controllers());
            all.sort(Comparator.comparingInt(RaidController::index));
            List<ControllerData> read = new ArrayList<>();
            for (RaidController c : all) {
                if (controllers.isEmpty() || controllers.contains(c.index())) {
                    read.add(read(c));
                }
            }
            for (Integer wanted : controllers) {
                if (all.stream().noneMatch(c -> c.index() == wanted)) {
                    doc.put("error", error("controller " + wanted, -1, "no controller " + wanted + " on this machine",
                            Main.EXIT_USAGE));
                    exit = Main.EXIT_USAGE;
                }
            }
            Map<String, Object> refused = fill.fill(doc, read);
            if (refused != null && exit == 0) {
                doc.put("error", refused);
                exit = (Integer) refused.get("exit_status");
            }
            List<Map<String, Object>> errors = new ArrayList<>();
            read.forEach(c -> errors.addAll(c.errors()));
            if (!errors.isEmpty()) {
                doc.put("read_errors", errors);
                if (exit == 0) {
                    doc.put("error", error("controller", -1, "some of the information could not be read",
                            Main.EXIT_FAILURE));
                    exit = Main.EXIT_FAILURE;
                }
            }
        } catch (BridgeFailure | RaidException e) {
            doc.put("error", machineError(e));
            exit = Main.EXIT_FAILURE;
        }
        return exit;
    }

    /** The controllers' entries of one kind in one list, each entry with its controller's index. */
    static List<Object> placed(List<ControllerData> controllers,
            java.util.function.Function<ControllerData, List<Map<String, Object>>> entries) {
        List<Object> list = new ArrayList<>();
        for (ControllerData c : controllers) {
            for (Map<String, Object> e : entries.apply(c)) {
                Map<String, Object> m = new LinkedHashMap<>();
                m.put("controller", c.handle().index());
                m.putAll(e);
                list.add(m);
            }
        }
        return list;
    }

    /** Controller indexes as given on the command line; anything but a number is a usage error. */
    static List<Integer> indexes(picocli.CommandLine cli, List<String> texts) {
        List<Integer> out = new ArrayList<>();
        for (String t : texts) {
            if (t == null) {
                continue;
            }
            try {
                out.add(Integer.parseInt(t.trim()));
            } catch (NumberFormatException e) {
                throw new picocli.CommandLine.ParameterException(cli, "'" + t + "' is not a controller index");
            }
        }
        return out;
    }

    /** The controller's settings as the settings record holds them. */
    static Map<String, Object> settings(ControllerInfo i) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("rebuild_rate", i.rates().rebuildRate());
        m.put("synchronization_rate", i.rates().synchronizationRate());
        m.put("media_patrol_rate", i.rates().mediaPatrolRate());
        m.put("online_expansion_rate", i.rates().onlineExpansionRate());
        m.put("initialization_rate", i.rates().initializationRate());
        m.put("migration_rate", i.rates().migrationRate());
        m.put("auto_rebuild", i.switches().autoRebuild());
        m.put("media_patrol", i.switches().mediaPatrol());
        m.put("smart", i.switches().smart());
        m.put("smart_poll_interval_seconds", (int) i.polling().smartCheckPollInterval().getSeconds());
        m.put("enclosure_poll_interval_seconds", (int) i.polling().enclosurePollInterval().getSeconds());
        m.put("buzzer", i.switches().buzzer());
        m.put("battery_detection", i.switches().batteryDetection());
        m.put("transfer_3g", i.switches().threeGigabitTransfer());
        return m;
    }

    /** One event, with the time the library stored in it (null when it stored none). */
    static Map<String, Object> event(int controller, Event e) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("controller", controller);
        long seconds = e.time().getEpochSecond();
        m.put("time", seconds == 0 ? null : seconds);
        m.put("id", e.id());
        m.put("kind", e.id() >>> 16);
        m.put("severity", word(e.severity()));
        m.put("array_name", e.arrayName().isEmpty() ? null : e.arrayName());
        m.put("parameters", e.parameters());
        m.put("text", e.text());
        return m;
    }

}
