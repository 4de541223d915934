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
import com.kelvora.raid.ResultCode;
import com.kelvora.raid.Subsystem;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl show}: the subsystems, their controllers and each
 * controller's battery, as an indented tree.
 */
@Command(name = "show",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Lists the RAID subsystems with their model and UI schema, their controllers and each "
                + "controller's battery.")
final class ShowCommand implements Callable<Integer> {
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

    @Override
    public Integer call() {
        return show(spec.commandLine().getOut(), spec.commandLine().getErr());
    }

    /**
     * Prints the tree. Parts that cannot be read are reported in place and
     * make the exit status {@link Main#EXIT_FAILURE}; failing to open the
     * session or to list the subsystems throws {@link BridgeFailure}.
     */
    static int show(PrintWriter out, PrintWriter err) {
        Outline outline = new Outline(out);
        boolean complete = true;
        try (Session session = Session.open()) {
            List<String> subsystems = session.subsystems();
            subsystems.sort(NUMERIC);
            if (subsystems.isEmpty()) {
                out.println("No RAID subsystems found.");
            }
            for (String subsystem : subsystems) {
                outline.heading(0, "Subsystem " + subsystem);
                complete &= showModel(outline, 1, subsystem);
                List<String> controllers = new ArrayList<>();
                int code = Subsystem.apiDiscover(subsystem, controllers);
                if (code != ResultCode.SUCCESS) {
                    outline.heading(1, "Controllers: unreadable, result code " + ResultCode.format(code));
                    complete = false;
                    continue;
                }
                controllers.sort(NUMERIC);
                for (String controller : controllers) {
                    outline.heading(1, "Controller " + controller);
                    complete &= showBattery(outline, 2, subsystem, controller);
                }
            }
        }
        out.flush();
        if (!complete) {
            err.println("raidctl: some of the information could not be read (see above)");
            err.flush();
            return Main.EXIT_FAILURE;
        }
        return 0;
    }

    /** Prints a subsystem's model name and UI schema file; false when the name could not be read. */
    private static boolean showModel(Outline outline, int depth, String subsystem) {
        Hashtable<String, String> attributes = new Hashtable<>();
        attributes.put(MODEL_NAME, "");
        int code = Subsystem.apiGetAttribute(subsystem, attributes);
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("model", code == ResultCode.SUCCESS
                ? attributes.get(MODEL_NAME) : "unreadable, result code " + ResultCode.format(code));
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
            outline.heading(depth, "Battery: unreadable, result code " + ResultCode.format(code));
            return false;
        }
        outline.heading(depth, "Battery");
        Map<String, String> fields = new LinkedHashMap<>();
        boolean present = "1".equals(attributes.get(EXIST));
        fields.put("present", present ? "yes" : "no");
        if (present) {
            fields.put("state", attributes.get(STATE));
            fields.put("temperature", attributes.get(TEMPERATURE) + " " + Console.celsius());
            fields.put("voltage", attributes.get(VOLTAGE) + " V");
            fields.put("remaining capacity", attributes.get(CAPACITY));
        }
        outline.fields(depth + 1, fields);
        return true;
    }

    private static long numericValue(String id) {
        try {
            return Long.parseLong(id);
        } catch (NumberFormatException notDecimal) {
            return Long.MAX_VALUE;
        }
    }
}
