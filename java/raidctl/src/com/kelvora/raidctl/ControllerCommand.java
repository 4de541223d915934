package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.Controller;
import com.kelvora.raid.ResultCode;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl controller [CONTROLLER...]}: per controller its identity,
 * versions, memory, limits, background rates, switches and port settings,
 * and the identifiers of its logical drives, physical drives, enclosures
 * and battery.
 */
@Command(name = "controller",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Shows the identity, versions, memory, limits, rates, switches and attached objects "
                + "of controllers (all of them when none is named).")
final class ControllerCommand implements Callable<Integer>, Output.OwnJson {
    /** The ports with per-port keys; a controller with more shows the first eight. */
    static final int PORT_KEYS = 8;

    /** Every key read, grouped as printed: section, then label to key. */
    private static final Map<String, Map<String, String>> SECTIONS = new LinkedHashMap<>();

    static {
        section("Identity", "model", "adapterName", "serial number", "serialNumber", "slot", "slotNumber");
        section("Versions", "driver", "driverVersion", "BIOS", "biosVersion", "firmware", "firmwareVersion");
        section("Memory", "type code", "memoryType", "ECC type code", "memoryECCType", "speed", "memorySpeed",
                "size", "memorySize", "bus width", "memoryBusWidth");
        section("Limits", "logical drives", "maxLDSupport", "physical drives", "maxPDSupport",
                "ports", "maxPortSupport", "extents per disk", "maxExtentPerDisk");
        section("Rates", "rebuild", "rebuildRate", "synchronization", "synchronizationRate",
                "media patrol", "mediaPatrolRate", "online expansion", "onlineExpansionRate",
                "initialization", "initializationRate", "migration", "migrationRate");
        section("Switches", "auto rebuild", "autoRebuildEnabled", "auto rebuild policy code", "autoRebuildPolicy",
                "media patrol", "mediaPatrolEnabled", "SMART", "smartEnabled",
                "SMART check poll interval", "smartCheckPollInterval",
                "enclosure poll interval", "enclosurePollInterval", "buzzer", "buzzerEnabled",
                "battery detection", "batteryDetectionEnabled", "3 Gb/s transfer", "3GTransferEnabled");
    }

    /** Keys shown as on/off when they hold 0 or 1. */
    private static final List<String> SWITCHES = List.of("autoRebuildEnabled", "mediaPatrolEnabled",
            "smartEnabled", "buzzerEnabled", "batteryDetectionEnabled", "3GTransferEnabled");

    /** Units appended to values. */
    private static final Map<String, String> UNITS = Map.of(
            "memorySpeed", " MHz", "memorySize", " MiB", "memoryBusWidth", " bits",
            "smartCheckPollInterval", " s", "enclosurePollInterval", " s");

    /** Object kinds of Controller.apiDiscover, as printed. */
    private static final Map<String, String> OBJECTS = new LinkedHashMap<>();

    static {
        OBJECTS.put("logical drives", "LD");
        OBJECTS.put("physical drives", "PD");
        OBJECTS.put("enclosures", "EC");
        OBJECTS.put("battery", "BA");
    }

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Targets.Controllers controllers;

    @Override
    public Integer call() {
        List<String> wanted = controllers.named();
        if (Output.json()) {
            return Data.print(spec.commandLine().getOut(), "controller", Data.indexes(spec.commandLine(), wanted),
                    false, (doc, read) -> {
                        List<Object> list = new ArrayList<>();
                        for (Data.ControllerData c : read) {
                            Map<String, Object> m = Data.controller(c);
                            if (c.info() != null) {
                                m.put("settings", Data.settings(c.info()));
                            }
                            list.add(m);
                        }
                        doc.put("controllers", list);
                        return null;
                    });
        }
        PrintWriter out = spec.commandLine().getOut();
        Outline outline = new Outline(out);
        boolean complete = true;
        try (Session session = Session.open()) {
            Map<String, String> controllers = session.controllers(wanted, spec.commandLine());
            if (controllers.isEmpty()) {
                out.println("No RAID controllers found.");
            }
            for (Map.Entry<String, String> c : controllers.entrySet()) {
                complete &= show(outline, c.getKey(), c.getValue());
            }
        }
        return DrivesCommand.finish(spec, complete);
    }

    /** Prints one controller; false when any part could not be read. */
    private static boolean show(Outline outline, String controller, String subsystem) {
        Hashtable<String, String> attributes = new Hashtable<>();
        for (Map<String, String> keys : SECTIONS.values()) {
            for (String key : keys.values()) {
                attributes.put(key, "");
            }
        }
        for (int port = 0; port < PORT_KEYS; port++) {
            attributes.put("portALPE" + port, "");
            attributes.put("portHotPlug" + port, "");
        }
        int code = Controller.apiGetAttribute(subsystem, controller, attributes);
        if (code == ResultCode.CONTROLLER_UNREADABLE) {
            outline.heading(0, "Controller " + controller + ": unreadable, result code " + BridgeFailure.format(code));
            return false;
        }
        boolean complete = code == ResultCode.SUCCESS;
        outline.heading(0, "Controller " + controller + " (subsystem " + subsystem + ")");
        if (!complete) {
            outline.fields(1, Map.of("note", "some values could not be read, result code " + BridgeFailure.format(code)));
        }
        for (Map.Entry<String, Map<String, String>> section : SECTIONS.entrySet()) {
            outline.heading(1, section.getKey());
            Map<String, String> fields = new LinkedHashMap<>();
            for (Map.Entry<String, String> field : section.getValue().entrySet()) {
                fields.put(field.getKey(), display(field.getValue(), attributes.get(field.getValue())));
            }
            outline.fields(2, fields);
        }

        outline.heading(1, "Ports");
        Map<String, String> ports = new LinkedHashMap<>();
        int count = Math.min(PORT_KEYS, parseOr(attributes.get("maxPortSupport"), 0));
        for (int port = 0; port < count; port++) {
            ports.put("port " + port, "ALPE " + onOff(attributes.get("portALPE" + port))
                    + ", hot plug " + onOff(attributes.get("portHotPlug" + port)));
        }
        if (ports.isEmpty()) {
            outline.heading(2, "none");
        } else {
            outline.fields(2, ports);
        }

        outline.heading(1, "Objects");
        Map<String, String> objects = new LinkedHashMap<>();
        for (Map.Entry<String, String> kind : OBJECTS.entrySet()) {
            List<String> ids = new ArrayList<>();
            int listed = Controller.apiDiscover("", controller, kind.getValue(), ids);
            if (listed != ResultCode.SUCCESS) {
                objects.put(kind.getKey(), "unreadable, result code " + BridgeFailure.format(listed));
                complete = false;
            } else {
                objects.put(kind.getKey(), ids.isEmpty() ? "none"
                        : String.join(", ", ids.stream().map(Ids::show).toList()));
            }
        }
        outline.fields(2, objects);
        return complete;
    }

    private static String display(String key, String value) {
        if (value == null || value.isEmpty()) {
            return "unreadable";
        }
        if (SWITCHES.contains(key)) {
            return onOff(value);
        }
        return value + UNITS.getOrDefault(key, "");
    }

    /** "on" for 1, "off" for 0, anything else as it is. */
    static String onOff(String value) {
        if ("1".equals(value)) {
            return "on";
        }
        return "0".equals(value) ? "off" : value;
    }

    private static int parseOr(String value, int fallback) {
        try {
            return Integer.parseInt(value);
        } catch (NumberFormatException notANumber) {
            return fallback;
        }
    }

    private static void section(String name, String... labelsAndKeys) {
        Map<String, String> fields = new LinkedHashMap<>();
        for (int i = 0; i < labelsAndKeys.length; i += 2) {
            fields.put(labelsAndKeys[i], labelsAndKeys[i + 1]);
        }
        SECTIONS.put(name, fields);
    }
}
