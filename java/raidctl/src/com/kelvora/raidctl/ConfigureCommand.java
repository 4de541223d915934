package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.Controller;
import com.kelvora.raid.ResultCode;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl configure CONTROLLER KEY=VALUE...}: changes controller
 * settings, then prints each changed key as the controller reads it back.
 */
@Command(name = "configure",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = {
                "Changes settings of one controller and prints them as read back.",
                "Keys: rebuildRate, synchronizationRate, mediaPatrolRate, onlineExpansionRate, initializationRate, "
                        + "migrationRate, autoRebuildEnabled, mediaPatrolEnabled, smartEnabled, "
                        + "smartCheckPollInterval, enclosurePollInterval, autoRebuildPolicy, buzzerEnabled, "
                        + "batteryDetectionEnabled, portALPE0 to portALPE7, portHotPlug0 to portHotPlug7, "
                        + "3GTransferEnabled.",
                "Values: 0 to 255, or on/off. migrationRate and onlineExpansionRate are one setting of the "
                        + "controller: give only one of them."})
final class ConfigureCommand implements Callable<Integer> {
    /** The keys the controller accepts, in their own spelling. */
    static final List<String> KEYS = new ArrayList<>(List.of(
            "rebuildRate", "synchronizationRate", "mediaPatrolRate", "onlineExpansionRate", "initializationRate",
            "migrationRate", "autoRebuildEnabled", "mediaPatrolEnabled", "smartEnabled", "smartCheckPollInterval",
            "enclosurePollInterval", "autoRebuildPolicy", "buzzerEnabled", "batteryDetectionEnabled",
            "3GTransferEnabled"));

    static {
        for (int port = 0; port < ControllerCommand.PORT_KEYS; port++) {
            KEYS.add("portALPE" + port);
            KEYS.add("portHotPlug" + port);
        }
    }

    @Spec
    private CommandSpec spec;

    @Parameters(index = "0", paramLabel = "CONTROLLER", description = "Controller index, as 'show' lists it.")
    private String controller;

    @Parameters(index = "1..*", arity = "1..*", paramLabel = "KEY=VALUE", description = "Settings to change.")
    private List<String> assignments = new ArrayList<>();

    @Override
    public Integer call() {
        CommandLine cli = spec.commandLine();
        Map<String, String> settings = parse(cli, assignments);
        PrintWriter out = cli.getOut();
        try (Session session = Session.open()) {
            String subsystem = session.controllers(List.of(controller), cli).get(controller);
            BridgeFailure.check("changing the settings of controller " + controller + " failed",
                    Controller.apiSetAttribute("", controller, new Hashtable<>(settings)));

            Hashtable<String, String> back = new Hashtable<>();
            for (String key : settings.keySet()) {
                back.put(key, "");
            }
            int code = Controller.apiGetAttribute(subsystem, controller, back);
            BridgeFailure.check("the settings of controller " + controller + " were changed but cannot be read back",
                    code);
            Map<String, String> fields = new LinkedHashMap<>();
            for (String key : settings.keySet()) {
                fields.put(key, back.get(key));
            }
            new Outline(out).heading(0, "Controller " + controller);
            new Outline(out).fields(1, fields);
        }
        out.flush();
        return 0;
    }

    /**
     * The settings in command-line order, keys in the controller's spelling
     * and values as decimal text; anything else is a usage error.
     */
    static Map<String, String> parse(CommandLine cli, List<String> assignments) {
        Map<String, String> settings = new LinkedHashMap<>();
        for (String assignment : assignments) {
            int eq = assignment.indexOf('=');
            if (eq <= 0) {
                throw new CommandLine.ParameterException(cli, "expected KEY=VALUE, got '" + assignment + "'");
            }
            String key = canonical(assignment.substring(0, eq));
            if (key == null) {
                throw new CommandLine.ParameterException(cli, "unknown setting '" + assignment.substring(0, eq)
                        + "'; see 'raidctl configure --help' for the keys");
            }
            if (settings.containsKey(key)) {
                throw new CommandLine.ParameterException(cli, "setting " + key + " given twice");
            }
            settings.put(key, value(cli, key, assignment.substring(eq + 1)));
        }
        if (settings.containsKey("migrationRate") && settings.containsKey("onlineExpansionRate")) {
            throw new CommandLine.ParameterException(cli,
                    "migrationRate and onlineExpansionRate are one setting of the controller; give only one");
        }
        return settings;
    }

    private static String canonical(String key) {
        for (String known : KEYS) {
            if (known.equalsIgnoreCase(key)) {
                return known;
            }
        }
        return null;
    }

    /** The controller keeps one byte per setting: 0 to 255, or on/off for 1/0. */
    private static String value(CommandLine cli, String key, String text) {
        switch (text.toLowerCase(Locale.ROOT)) {
            case "on":
                return "1";
            case "off":
                return "0";
            default:
                break;
        }
        if (text.matches("[0-9]{1,3}") && Integer.parseInt(text) <= 255) {
            return Integer.toString(Integer.parseInt(text));
        }
        throw new CommandLine.ParameterException(cli,
                "value of " + key + " must be a number from 0 to 255, or on/off; got '" + text + "'");
    }
}
