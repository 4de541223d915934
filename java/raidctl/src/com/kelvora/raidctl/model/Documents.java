package com.kelvora.raidctl.model;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.BadSector;
import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.EnclosureInfo;
import com.kelvora.raid.api.Event;
import com.kelvora.raid.api.ExtentInfo;
import com.kelvora.raid.api.ExtentUse;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.ReadFailure;

/**
 * The JSON renderer: what a command read ({@link Model}) as the documents
 * {@code --json} prints. Values are numbers, booleans, lower-case words for
 * states, lists for members and extents, sizes in bytes, {@code null} where
 * there is nothing; keys never change with the locale or the terminal.
 * {@code raidctl.schema.json} describes the documents.
 */
public final class Documents {
    /** The version of the documents' shape; grows when a key changes meaning or goes away. */
    public static final int FORMAT_VERSION = 2;

    private Documents() {
    }

    /** A stable lower-case word for an enum constant: {@code REDUNDANCY_CHECK} is "redundancy_check". */
    public static String word(Enum<?> e) {
        return e == null ? null : e.name().toLowerCase(Locale.ROOT);
    }

    /** What the documents' errors call a part that could not be read. */
    public static String what(ReadFailure f) {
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

    /** The error object of the documents. */
    public static Map<String, Object> error(String what, int code, String message, int exitStatus) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("what", what);
        m.put("code", code);
        m.put("message", message);
        m.put("exit_status", exitStatus);
        return m;
    }

    /** The error of a document whose machine could not be read at all: the session or the controller list. */
    public static Map<String, Object> machineError(RuntimeException e) {
        int code = e instanceof RaidException r ? r.code() : e instanceof BridgeFailure b ? b.code() : -1;
        return error("machine", code, e.getMessage(), ExitStatus.FAILURE);
    }

    /** The top of every document: its format, the command, and the error that ended it (or null). */
    public static Map<String, Object> document(String command, Map<String, Object> error) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("format_version", FORMAT_VERSION);
        m.put("command", command);
        m.put("error", error);
        return m;
    }

    public static Map<String, Object> machine(Model.Machine machine) {
        Map<String, Object> m = document("show", null);
        List<Object> list = new ArrayList<>();
        machine.controllers().forEach(c -> list.add(controller(c)));
        m.put("controllers", list);
        return m;
    }

    public static Map<String, Object> controller(Model.ControllerData c) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("index", c.index());
        m.put("subsystem", c.subsystem());
        ControllerInfo i = c.info();
        m.put("model", i == null ? null : i.identity().modelName());
        m.put("serial_number", i == null ? null : i.identity().serialNumber());
        m.put("firmware_version", i == null ? null : i.versions().firmware().toString());
        m.put("memory_bytes", i == null ? null : (long) i.memory().sizeMib() << 20);
        m.put("battery", c.battery().map(Documents::battery).orElse(null));
        List<Object> arrays = new ArrayList<>();
        c.arrays().forEach(a -> arrays.add(array(a)));
        m.put("logical_drives", arrays);
        List<Object> drives = new ArrayList<>();
        c.drives().forEach(d -> drives.add(physicalDrive(d)));
        m.put("physical_drives", drives);
        List<Object> enclosures = new ArrayList<>();
        c.enclosures().forEach(e -> enclosures.add(enclosure(e)));
        m.put("enclosures", enclosures);
        m.put("errors", errors(c));
        return m;
    }

    public static Map<String, Object> battery(BatteryInfo b) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("present", b.present());
        m.put("state_code", b.present() ? b.stateCode() : null);
        m.put("temperature_celsius", b.present() ? Math.round(b.temperatureCelsius() * 100) / 100.0 : null);
        m.put("voltage_millivolts", b.present() ? b.voltageMillivolts() : null);
        m.put("remaining_capacity", b.present() ? b.remainingCapacity() : null);
        return m;
    }

    public static Map<String, Object> array(Model.ArrayData a) {
        LogicalDriveInfo i = a.info();
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("number", i.number());
        m.put("name", i.name());
        m.put("raid_level", i.raidLevel().map(l -> l.userName()).orElse(null));
        m.put("raid_level_code", i.raidLevelCode());
        m.put("status", word(i.status()));
        m.put("size_bytes", i.sizeBytes());
        m.put("stripe_kib", i.stripeSizeKib());
        m.put("sector_size_bytes", i.sectorSizeBytes());
        m.put("write_cache", i.writeCache().userName());
        m.put("read_ahead", i.readAhead());
        List<Object> members = new ArrayList<>();
        for (MemberHealth mb : a.members()) {
            Map<String, Object> x = new LinkedHashMap<>();
            x.put("drive", mb.drive());
            x.put("extent", mb.extent().isPresent() ? mb.extent().getAsInt() : null);
            x.put("state", memberWord(mb.state()));
            members.add(x);
        }
        m.put("members", members);
        m.put("activity", activity(a));
        return m;
    }

    public static Map<String, Object> activity(Model.ArrayData a) {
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

    public static Map<String, Object> physicalDrive(PhysicalDriveInfo d) {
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
    public static int port(PhysicalDriveInfo d) {
        return d.portNumber() - 1;
    }

    public static Map<String, Object> enclosure(EnclosureInfo e) {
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

    /** The controller's settings as the settings record holds them. */
    public static Map<String, Object> settings(ControllerInfo i) {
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
    public static Map<String, Object> event(int controller, Event e) {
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

    /** The errors of a controller's document: each part that could not be read. */
    public static List<Map<String, Object>> errors(Model.ControllerData c) {
        List<Map<String, Object>> errors = new ArrayList<>();
        for (ReadFailure f : c.failures()) {
            errors.add(error(what(f), f.code(), f.message(), ExitStatus.FAILURE));
        }
        return errors;
    }

    /** A member's state in the documents' words: online, rebuilding, failed, missing or unreadable. */
    public static String memberWord(MemberHealth.State state) {
        switch (state) {
            case SERVING:
                return "online";
            case REBUILD_TARGET:
                return "rebuilding";
            default:
                return state.word();
        }
    }
}
