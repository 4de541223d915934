package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.function.Supplier;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;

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
        versionProvider = Version.class,
        description = "Shows the identity, versions, memory, limits, rates, switches and attached objects "
                + "of controllers (all of them when none is named).")
final class ControllerCommand implements Callable<Integer> {
    /** The ports with per-port keys; a controller with more shows the first eight. */
    static final int PORT_KEYS = 8;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Targets.Controllers controllers;

    @Override
    public Integer call() {
        List<Integer> wanted = controllers.named();
        Run run = Run.of(spec);
        if (run.json()) {
            return Listing.print(run, "controller", wanted, (doc, read) -> {
                        List<Object> list = new ArrayList<>();
                        for (Model.ControllerData c : read) {
                            Map<String, Object> m = Documents.controller(c);
                            if (c.info() != null) {
                                m.put("settings", Documents.settings(c.info()));
                            }
                            list.add(m);
                        }
                        doc.put("controllers", list);
                        return null;
                    });
        }
        PrintWriter out = run.out();
        Outline outline = new Outline(out);
        boolean complete = true;
        List<RaidController> controllers = run.controllers(spec.commandLine(), wanted);
        if (controllers.isEmpty()) {
            out.println("No RAID controllers found.");
        }
        for (RaidController c : controllers) {
            complete &= show(outline, c, Integer.toUnsignedString(c.subsystem().number()));
        }
        return DrivesCommand.finish(run, complete);
    }

    /** Prints one controller; false when any part could not be read. */
    private static boolean show(Outline outline, RaidController controller, String subsystem) {
        ControllerInfo i = null;
        int code = ResultCode.SUCCESS;
        try {
            i = controller.info();
        } catch (RaidException e) {
            code = e.code();
        }
        if (code == ResultCode.CONTROLLER_UNREADABLE) {
            outline.heading(0, "Controller " + controller.index() + ": unreadable, result code "
                    + BridgeFailure.format(code));
            return false;
        }
        boolean complete = code == ResultCode.SUCCESS;
        outline.heading(0, "Controller " + controller.index() + " (subsystem " + subsystem + ")");
        if (i == null) {
            // One of the reads after the information record failed: the record is not shown, the objects are.
            outline.fields(1, Map.of("note", "some values could not be read, result code " + BridgeFailure.format(code)));
        } else {
            print(outline, i);
        }
        outline.heading(1, "Objects");
        Map<String, String> objects = new LinkedHashMap<>();
        complete &= object(objects, "logical drives",
                () -> controller.logicalDrives().stream().map(d -> d.number()).toList());
        complete &= object(objects, "physical drives",
                () -> controller.physicalDrives().stream().map(d -> d.number()).toList());
        complete &= object(objects, "enclosures", controller::enclosureNumbers);
        // The battery is listed as object 0 when one is fitted.
        complete &= object(objects, "battery", () -> controller.battery().isPresent() ? List.of(0) : List.of());
        outline.fields(2, objects);
        return complete;
    }

    /** Prints the information record: identity, versions, memory, limits, rates, switches and ports. */
    private static void print(Outline outline, ControllerInfo i) {
        section(outline, "Identity", "model", i.identity().modelName(), "serial number", i.identity().serialNumber(),
                "slot", i.identity().slotNumber());
        section(outline, "Versions", "driver", i.versions().driver(), "BIOS", i.versions().bios(),
                "firmware", i.versions().firmware());
        section(outline, "Memory", "type code", i.memory().typeCode(), "ECC type code", i.memory().eccTypeCode(),
                "speed", i.memory().speedMhz() + " MHz",
                "size", i.memory().sizeMib() + " MiB",
                "bus width", i.memory().busWidthBits() + " bits");
        section(outline, "Limits", "logical drives", i.limits().maxLogicalDrives(),
                "physical drives", i.limits().maxPhysicalDrives(),
                "ports", i.limits().maxPorts(), "extents per disk", i.limits().maxExtentsPerDisk());
        section(outline, "Rates", "rebuild", i.rates().rebuildRate(),
                "synchronization", i.rates().synchronizationRate(),
                "media patrol", i.rates().mediaPatrolRate(), "online expansion", i.rates().onlineExpansionRate(),
                "initialization", i.rates().initializationRate(), "migration", i.rates().migrationRate());
        section(outline, "Switches", "auto rebuild", onOff(i.switches().autoRebuildByte()),
                "auto rebuild policy code", i.switches().autoRebuildPolicy(),
                "media patrol", onOff(i.switches().mediaPatrolByte()), "SMART", onOff(i.switches().smartByte()),
                "SMART check poll interval", (int) i.polling().smartCheckPollInterval().getSeconds() + " s",
                "enclosure poll interval", (int) i.polling().enclosurePollInterval().getSeconds() + " s",
                "buzzer", onOff(i.switches().buzzer()), "battery detection", onOff(i.switches().batteryDetection()),
                "3 Gb/s transfer", onOff(i.switches().threeGigabitTransfer()));

        outline.heading(1, "Ports");
        Map<String, String> ports = new LinkedHashMap<>();
        int count = Math.min(Math.min(PORT_KEYS, i.limits().maxPorts()),
                Math.min(i.ports().alpe().size(), i.ports().hotPlug().size()));
        for (int port = 0; port < count; port++) {
            ports.put("port " + port, "ALPE " + onOff(i.ports().alpe().get(port))
                    + ", hot plug " + onOff(i.ports().hotPlug().get(port)));
        }
        if (ports.isEmpty()) {
            outline.heading(2, "none");
        } else {
            outline.fields(2, ports);
        }
    }

    /** Adds one kind of attached object, or its failure; false when it could not be listed. */
    private static boolean object(Map<String, String> objects, String kind, Supplier<List<Integer>> list) {
        try {
            List<Integer> ids = list.get();
            objects.put(kind, ids.isEmpty() ? "none"
                    : String.join(", ", ids.stream().map(String::valueOf).toList()));
            return true;
        } catch (RaidException e) {
            objects.put(kind, "unreadable, result code " + BridgeFailure.format(e.code()));
            return false;
        }
    }

    /** Prints a section heading and its label/value pairs. */
    private static void section(Outline outline, String name, Object... labelsAndValues) {
        outline.heading(1, name);
        Map<String, String> fields = new LinkedHashMap<>();
        for (int i = 0; i < labelsAndValues.length; i += 2) {
            String value = String.valueOf(labelsAndValues[i + 1]);
            fields.put((String) labelsAndValues[i], value.isEmpty() ? "none" : value);
        }
        outline.fields(2, fields);
    }

    /** A switch byte: "on" for 1, "off" for 0, any other value as it is. */
    static String onOff(int value) {
        return value == 1 ? "on" : value == 0 ? "off" : Integer.toString(value);
    }

    static String onOff(boolean value) {
        return value ? "on" : "off";
    }

    /** "on" for 1, "off" for 0, anything else as it is. */
    static String onOff(String value) {
        if ("1".equals(value)) {
            return "on";
        }
        return "0".equals(value) ? "off" : value;
    }
}
