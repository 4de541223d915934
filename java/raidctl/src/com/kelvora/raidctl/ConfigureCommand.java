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

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl configure -c C KEY=VALUE...} (or {@code C KEY=VALUE...}):
 * changes controller settings, then prints each changed one as the
 * controller reads it back, in the words 'raidctl controller' uses.
 */
@Command(name = "configure",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = {
                "Changes settings of one controller and prints them as read back.",
                "Rates, 0 to 100: rebuild-rate, synchronization-rate, media-patrol-rate, initialization-rate,"
                        + " migration-rate, online-expansion-rate (migration and online expansion are one setting"
                        + " of the controller: give only one of them).",
                "Switches, on or off: auto-rebuild, media-patrol, smart, buzzer, battery-detection, 3g-transfer,"
                        + " port-alpe-0 to port-alpe-7, port-hot-plug-0 to port-hot-plug-7.",
                "Numbers, 0 to 255: auto-rebuild-policy, smart-check-poll-interval, enclosure-poll-interval.",
                "Example: raidctl configure -c 0 rebuild-rate=30 buzzer=off"})
final class ConfigureCommand implements Callable<Integer> {
    /** What a setting takes. */
    enum Kind {
        RATE, SWITCH, NUMBER
    }

    /** A setting: its key here, the library's key, what it takes, and where 'controller' shows it. */
    record Setting(String key, String libraryKey, Kind kind, String section, String label) {
    }

    /** The settings, in the order 'controller' shows them. */
    static final List<Setting> SETTINGS = new ArrayList<>();

    static {
        rate("rebuild-rate", "rebuildRate", "rebuild");
        rate("synchronization-rate", "synchronizationRate", "synchronization");
        rate("media-patrol-rate", "mediaPatrolRate", "media patrol");
        rate("online-expansion-rate", "onlineExpansionRate", "online expansion");
        rate("initialization-rate", "initializationRate", "initialization");
        rate("migration-rate", "migrationRate", "migration");
        add("auto-rebuild", "autoRebuildEnabled", Kind.SWITCH, "Switches", "auto rebuild");
        add("auto-rebuild-policy", "autoRebuildPolicy", Kind.NUMBER, "Switches", "auto rebuild policy");
        add("media-patrol", "mediaPatrolEnabled", Kind.SWITCH, "Switches", "media patrol");
        add("smart", "smartEnabled", Kind.SWITCH, "Switches", "SMART");
        add("smart-check-poll-interval", "smartCheckPollInterval", Kind.NUMBER, "Switches",
                "SMART check poll interval");
        add("enclosure-poll-interval", "enclosurePollInterval", Kind.NUMBER, "Switches", "enclosure poll interval");
        add("buzzer", "buzzerEnabled", Kind.SWITCH, "Switches", "buzzer");
        add("battery-detection", "batteryDetectionEnabled", Kind.SWITCH, "Switches", "battery detection");
        add("3g-transfer", "3GTransferEnabled", Kind.SWITCH, "Switches", "3 Gb/s transfer");
        for (int port = 0; port < ControllerCommand.PORT_KEYS; port++) {
            add("port-alpe-" + port, "portALPE" + port, Kind.SWITCH, "Ports", "port " + port);
            add("port-hot-plug-" + port, "portHotPlug" + port, Kind.SWITCH, "Ports", "port " + port);
        }
    }

    private static void rate(String key, String libraryKey, String label) {
        add(key, libraryKey, Kind.RATE, "Rates", label);
    }

    private static void add(String key, String libraryKey, Kind kind, String section, String label) {
        SETTINGS.add(new Setting(key, libraryKey, kind, section, label));
    }

    @Spec
    private CommandSpec spec;

    @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
            description = "Controller index, as 'raidctl show' lists it.")
    private String controllerOption;

    @Parameters(arity = "1..*", paramLabel = "KEY=VALUE",
            description = "Settings to change; without -c the first argument is the controller.")
    private List<String> arguments = new ArrayList<>();

    @Override
    public Integer call() {
        CommandLine cli = spec.commandLine();
        List<String> assignments = new ArrayList<>(arguments);
        String controller = controllerOption;
        if (controller == null && !assignments.get(0).contains("=")) {
            controller = assignments.remove(0);
        }
        if (controller == null) {
            throw new CommandLine.ParameterException(cli, "name the controller with -c/--controller");
        }
        if (assignments.isEmpty()) {
            throw new CommandLine.ParameterException(cli, "give at least one KEY=VALUE; see 'raidctl configure"
                    + " --help' for the keys");
        }
        Map<Setting, String> settings = parse(cli, assignments);
        Hashtable<String, String> table = new Hashtable<>();
        settings.forEach((s, v) -> table.put(s.libraryKey(), v));
        PrintWriter out = cli.getOut();
        try (Session session = Session.open()) {
            String subsystem = session.controllers(List.of(controller), cli).get(controller);
            BridgeFailure.check("changing the settings of controller " + controller + " failed",
                    Controller.apiSetAttribute("", controller, table));
            Hashtable<String, String> back = new Hashtable<>();
            for (Setting s : settings.keySet()) {
                back.put(s.libraryKey(), "");
                if (s.section().equals("Ports")) {
                    back.put(s.libraryKey().replace("ALPE", "HotPlug"), "");
                    back.put(s.libraryKey().replace("HotPlug", "ALPE"), "");
                }
            }
            BridgeFailure.check("the settings of controller " + controller + " were changed but cannot be read back",
                    Controller.apiGetAttribute(subsystem, controller, back));
            print(new Outline(out), controller, settings, back);
        }
        out.flush();
        return 0;
    }

    /** The changed settings under the sections and labels of 'raidctl controller', in its order. */
    private static void print(Outline outline, String controller, Map<Setting, String> settings,
            Map<String, String> back) {
        outline.heading(0, "Controller " + controller);
        Map<String, Map<String, String>> sections = new LinkedHashMap<>();
        for (Setting s : SETTINGS) {
            if (!settings.containsKey(s)) {
                continue;
            }
            String value;
            if (s.section().equals("Ports")) {
                String port = s.label().substring("port ".length());
                value = "ALPE " + ControllerCommand.onOff(back.get("portALPE" + port)) + ", hot plug "
                        + ControllerCommand.onOff(back.get("portHotPlug" + port));
            } else {
                String v = back.get(s.libraryKey());
                value = s.kind() == Kind.SWITCH ? ControllerCommand.onOff(v) : v;
            }
            sections.computeIfAbsent(s.section(), k -> new LinkedHashMap<>()).put(s.label(), value);
        }
        sections.forEach((section, fields) -> {
            outline.heading(1, section);
            outline.fields(2, fields);
        });
    }

    /**
     * The settings in command-line order with their values as the library
     * takes them; anything else is a usage error.
     */
    static Map<Setting, String> parse(CommandLine cli, List<String> assignments) {
        Map<Setting, String> settings = new LinkedHashMap<>();
        for (String assignment : assignments) {
            int eq = assignment.indexOf('=');
            if (eq <= 0) {
                throw new CommandLine.ParameterException(cli, "expected KEY=VALUE, got '" + assignment + "'");
            }
            String key = assignment.substring(0, eq).trim();
            Setting setting = setting(key);
            if (setting == null) {
                throw new CommandLine.ParameterException(cli, "unknown setting '" + key
                        + "'; see 'raidctl configure --help' for the keys");
            }
            if (settings.containsKey(setting)) {
                throw new CommandLine.ParameterException(cli, "setting " + setting.key() + " given twice");
            }
            settings.put(setting, value(cli, setting, assignment.substring(eq + 1).trim()));
        }
        if (settings.keySet().stream().filter(s -> s.key().equals("migration-rate")
                || s.key().equals("online-expansion-rate")).count() > 1) {
            throw new CommandLine.ParameterException(cli,
                    "migration-rate and online-expansion-rate are one setting of the controller; give only one");
        }
        return settings;
    }

    /** The setting of a key, in its own spelling or the library's, in any letter case. */
    private static Setting setting(String key) {
        for (Setting s : SETTINGS) {
            if (s.key().equalsIgnoreCase(key) || s.libraryKey().equalsIgnoreCase(key)) {
                return s;
            }
        }
        return null;
    }

    /** The value as decimal text: rates 0 to 100, numbers 0 to 255, switches on or off (also 1 or 0). */
    private static String value(CommandLine cli, Setting setting, String text) {
        String t = text.toLowerCase(Locale.ROOT);
        if (setting.kind() == Kind.SWITCH) {
            if (t.equals("on") || t.equals("1")) {
                return "1";
            }
            if (t.equals("off") || t.equals("0")) {
                return "0";
            }
            throw new CommandLine.ParameterException(cli, setting.key() + " is on or off, not '" + text + "'");
        }
        int most = setting.kind() == Kind.RATE ? 100 : 255;
        if (t.matches("[0-9]{1,3}") && Integer.parseInt(t) <= most) {
            return Integer.toString(Integer.parseInt(t));
        }
        throw new CommandLine.ParameterException(cli, setting.key() + " is a number from 0 to " + most
                + (setting.kind() == Kind.RATE ? " (a percentage)" : "") + ", not '" + text + "'");
    }
}
