package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.Controller;
import com.kelvora.raid.Enclosure;
import com.kelvora.raid.ResultCode;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl enclosures [CONTROLLER]}: the drive enclosures with their
 * fans, temperature sensors and supply voltages.
 */
@Command(name = "enclosures",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Shows the drive enclosures: their carriers, fans, temperature sensors and supply voltages.")
final class EnclosuresCommand implements Callable<Integer>, Output.OwnJson {
    /** Key, label and unit of each sensor reading, in the order shown. */
    private static final String[][] SENSORS = {
        {"fanSpeed0", "fan 0", "rpm"}, {"fanSpeed1", "fan 1", "rpm"}, {"fanSpeed2", "fan 2", "rpm"},
        {"temperature0", "temperature 0", null}, {"temperature1", "temperature 1", null},
        {"temperature2", "temperature 2", null},
        {"voltage3", "3.3 V supply", "V"}, {"voltage5", "5 V supply", "V"}, {"voltage12", "12 V supply", "V"},
    };
    private static final String[][] COUNTS = {
        {"enclosureType", "type code"}, {"numberOfCarrier", "carriers"}, {"numberOfFan", "fans"},
        {"numberOfTemperature", "temperature sensors"}, {"numberOfVoltage", "voltage sensors"},
    };

    @Parameters(index = "0", arity = "0..1", paramLabel = "CONTROLLER",
            description = "Controller index (as 'raidctl show' lists it); all controllers when left out.")
    private String controller;

    @picocli.CommandLine.Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
            description = "The same as CONTROLLER.")
    private String controllerOption;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        controller = Targets.either(spec, "controller", controller, controllerOption);
        if (Output.json() || script.active()) {
            Data.Fill fill = (doc, read) -> {
                doc.put("enclosures", Data.placed(read, c -> c.enclosures().stream().map(Data::enclosure).toList()));
                return null;
            };
            List<Integer> indexes = Data.indexes(spec.commandLine(), java.util.Arrays.asList(controller));
            return script.active()
                    ? Data.print(spec.commandLine().getOut(), spec.commandLine().getErr(), "enclosures", indexes,
                            false, script, "enclosures", fill)
                    : Data.print(spec.commandLine().getOut(), "enclosures", indexes, false, fill);
        }
        Outline outline = new Outline(spec.commandLine().getOut());
        boolean complete = true;
        try (Session session = Session.open()) {
            List<String> controllers = controller != null ? List.of(controller) : DrivesCommand.controllers(session);
            for (String c : controllers) {
                outline.heading(0, "Controller " + Ids.show(c));
                List<String> enclosures = new ArrayList<>();
                int code = Controller.apiDiscover("", c, "EC", enclosures);
                if (code != ResultCode.SUCCESS) {
                    outline.heading(1, DriveReport.unreadable("Enclosures", code));
                    complete = false;
                    continue;
                }
                enclosures.sort(ShowCommand.NUMERIC);
                if (enclosures.isEmpty()) {
                    outline.heading(1, "Enclosures: none");
                }
                for (String enclosure : enclosures) {
                    complete &= show(outline, 1, c, enclosure);
                }
            }
        }
        return DrivesCommand.finish(spec, complete);
    }

    /** Prints one enclosure under a heading at {@code depth}; false when it could not be read. */
    static boolean show(Outline outline, int depth, String controller, String enclosure) {
        Hashtable<String, String> attributes = new Hashtable<>();
        for (String[] count : COUNTS) {
            attributes.put(count[0], "");
        }
        for (String[] sensor : SENSORS) {
            attributes.put(sensor[0], "");
        }
        int code = Enclosure.apiGetAttribute("", controller, enclosure, attributes);
        String heading = "Enclosure " + Ids.show(enclosure);
        if (code != ResultCode.SUCCESS) {
            outline.heading(depth, DriveReport.unreadable(heading, code));
            return false;
        }
        outline.heading(depth, heading);
        Map<String, String> fields = new LinkedHashMap<>();
        for (String[] count : COUNTS) {
            fields.put(count[1], attributes.get(count[0]));
        }
        for (String[] sensor : SENSORS) {
            String reading = attributes.get(sensor[0]);
            if (reading != null && !reading.isEmpty()) {
                fields.put(sensor[1], reading + " " + (sensor[2] != null ? sensor[2] : Console.celsius()));
            }
        }
        outline.fields(depth + 1, fields);
        return true;
    }
}
