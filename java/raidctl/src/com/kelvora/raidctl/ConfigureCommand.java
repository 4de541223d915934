package com.kelvora.raidctl;

import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.function.BiConsumer;
import java.util.function.ToIntFunction;

import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.ControllerSettings;
import com.kelvora.raid.api.RaidController;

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
        versionProvider = Version.class,
        description = {
                "Changes settings of one controller and prints them as read back.",
                "Rates, 0 to 100: rebuild-rate, synchronization-rate, media-patrol-rate, initialization-rate,"
                        + " migration-rate, online-expansion-rate (migration and online expansion are one setting"
                        + " of the controller: give only one of them).",
                "Switches, on or off (also yes or no, 1 or 0): auto-rebuild, media-patrol, smart, buzzer, battery-detection, 3g-transfer,"
                        + " port-alpe-0 to port-alpe-7, port-hot-plug-0 to port-hot-plug-7.",
                "Numbers, 0 to 255: auto-rebuild-policy, smart-check-poll-interval, enclosure-poll-interval.",
                "Turning auto-rebuild or smart off asks first (or takes --yes): a failed drive is then no longer"
                        + " replaced by a spare on its own, a drive about to fail no longer reported.",
                "Example: raidctl configure -c 0 rebuild-rate=30 buzzer=off"})
final class ConfigureCommand implements Callable<Integer>, Changes.Command {
    /** What a setting takes. */
    enum Kind {
        RATE, SWITCH, NUMBER
    }

    /**
     * A setting: its key here, what it takes, where 'controller' shows it,
     * the port it belongs to (-1 for none), how a value is noted in the
     * settings builder and how the controller's information reads it back.
     */
    record Setting(String key, Kind kind, String section, String label, int port,
            BiConsumer<ControllerSettings, Integer> write, ToIntFunction<ControllerInfo> read) {
        /**
         * Whether {@code name} names the setting: its key, or the library's
         * spelling of it (the same words run together, switches ending in
         * "Enabled"), in any letter case.
         */
        boolean named(String name) {
            String joined = key.replace("-", "");
            return key.equalsIgnoreCase(name) || joined.equalsIgnoreCase(name)
                    || kind == Kind.SWITCH && (joined + "enabled").equalsIgnoreCase(name);
        }
    }

    /** The settings, in the order 'controller' shows them. */
    static final List<Setting> SETTINGS = new ArrayList<>();

    static {
        rate("rebuild-rate", "rebuild", ControllerSettings::withRebuildRate, i -> i.rates().rebuildRate());
        rate("synchronization-rate", "synchronization", ControllerSettings::withSynchronizationRate,
                i -> i.rates().synchronizationRate());
        rate("media-patrol-rate", "media patrol", ControllerSettings::withMediaPatrolRate,
                i -> i.rates().mediaPatrolRate());
        rate("online-expansion-rate", "online expansion", ControllerSettings::withOnlineExpansionRate,
                i -> i.rates().onlineExpansionRate());
        rate("initialization-rate", "initialization", ControllerSettings::withInitializationRate,
                i -> i.rates().initializationRate());
        rate("migration-rate", "migration", ControllerSettings::withMigrationRate, i -> i.rates().migrationRate());
        onOff("auto-rebuild", "auto rebuild", ControllerSettings::withAutoRebuild, i -> i.switches().autoRebuildByte());
        number("auto-rebuild-policy", "auto rebuild policy", ControllerSettings::withAutoRebuildPolicy,
                i -> i.switches().autoRebuildPolicy());
        onOff("media-patrol", "media patrol", ControllerSettings::withMediaPatrol, i -> i.switches().mediaPatrolByte());
        onOff("smart", "SMART", ControllerSettings::withSmart, i -> i.switches().smartByte());
        number("smart-check-poll-interval", "SMART check poll interval", ControllerSettings::withSmartCheckPollInterval,
                i -> (int) i.polling().smartCheckPollInterval().getSeconds());
        number("enclosure-poll-interval", "enclosure poll interval", ControllerSettings::withEnclosurePollInterval,
                i -> (int) i.polling().enclosurePollInterval().getSeconds());
        onOff("buzzer", "buzzer", ControllerSettings::withBuzzer, i -> i.switches().buzzer() ? 1 : 0);
        onOff("battery-detection", "battery detection", ControllerSettings::withBatteryDetection,
                i -> i.switches().batteryDetection() ? 1 : 0);
        onOff("3g-transfer", "3 Gb/s transfer", ControllerSettings::withThreeGigabitTransfer,
                i -> i.switches().threeGigabitTransfer() ? 1 : 0);
        for (int port = 0; port < ControllerCommand.PORT_KEYS; port++) {
            int p = port;
            SETTINGS.add(new Setting("port-alpe-" + p, Kind.SWITCH, "Ports", "port " + p, p,
                    (s, v) -> s.withPortAlpe(p, v != 0), i -> i.ports().alpe().get(p) ? 1 : 0));
            SETTINGS.add(new Setting("port-hot-plug-" + p, Kind.SWITCH, "Ports", "port " + p, p,
                    (s, v) -> s.withPortHotPlug(p, v != 0), i -> i.ports().hotPlug().get(p) ? 1 : 0));
        }
    }

    private static void rate(String key, String label, BiConsumer<ControllerSettings, Integer> write,
            ToIntFunction<ControllerInfo> read) {
        SETTINGS.add(new Setting(key, Kind.RATE, "Rates", label, -1, write, read));
    }

    private static void number(String key, String label, BiConsumer<ControllerSettings, Integer> write,
            ToIntFunction<ControllerInfo> read) {
        SETTINGS.add(new Setting(key, Kind.NUMBER, "Switches", label, -1, write, read));
    }

    private static void onOff(String key, String label, BiConsumer<ControllerSettings, Boolean> write,
            ToIntFunction<ControllerInfo> read) {
        SETTINGS.add(new Setting(key, Kind.SWITCH, "Switches", label, -1, (s, v) -> write.accept(s, v != 0), read));
    }

    @Spec
    private CommandSpec spec;

    @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
            description = "Controller index, as 'raidctl show' lists it.")
    private Ids.Controller controllerOption;

    @picocli.CommandLine.Mixin
    private Confirm confirm;

    @Parameters(arity = "1..*", paramLabel = "KEY=VALUE", completionCandidates = Candidates.SettingKeys.class,
            description = "Settings to change; without -c the first argument is the controller.")
    private List<String> arguments = new ArrayList<>();

    @Override
    public Integer call() {
        CommandLine cli = spec.commandLine();
        List<String> assignments = new ArrayList<>(arguments);
        Ids.Controller controller = controllerOption;
        if (controller == null && !assignments.get(0).contains("=")) {
            try {
                controller = Ids.controller(assignments.remove(0));
            } catch (picocli.CommandLine.TypeConversionException bad) {
                throw new CommandLine.ParameterException(cli, bad.getMessage());
            }
        }
        if (controller == null) {
            throw new CommandLine.ParameterException(cli, "name the controller with -c/--controller");
        }
        if (assignments.isEmpty()) {
            throw new CommandLine.ParameterException(cli, "give at least one KEY=VALUE (the keys are in"
                    + " 'raidctl configure --help')");
        }
        Map<Setting, Integer> settings = parse(cli, assignments);
        Run run = Run.of(spec);
        PrintWriter out = run.out();
        int named = controller.index();
        Checks.controller(spec, named);
        RaidController c = run.controller(named);
        confirmRisks(c, settings);
        ControllerSettings change = c.settings();
        settings.forEach((s, v) -> s.write().accept(change, v));
        Run.run("changing the settings of controller " + named + " failed", change::apply);
        if (run.changes()) {
            Changes.controllerSettings(run, c);
            return 0;
        }
        ControllerInfo back = Run.call("the settings of controller " + named
                + " were changed but cannot be read back", c::info);
        print(new Outline(out), named, settings, back);
        out.flush();
        return 0;
    }

    /** What turning a switch off risks, for the switches whose loss is asked about first. */
    private static final Map<String, String> RISKS = Map.of(
            "auto-rebuild", "a failed member is no longer rebuilt onto a spare on its own: its array stays degraded"
                    + " until someone starts a rebuild",
            "smart", "the drives' SMART checks stop: a drive about to fail is no longer reported");

    /** Asks before a switch of {@link #RISKS} that is on is turned off. */
    private void confirmRisks(RaidController c, Map<Setting, Integer> settings) {
        ControllerInfo now = null;
        for (Map.Entry<Setting, Integer> e : settings.entrySet()) {
            String risk = RISKS.get(e.getKey().key());
            if (risk == null || e.getValue() != 0) {
                continue;
            }
            if (now == null) {
                try {
                    now = c.info();
                } catch (com.kelvora.raid.api.RaidException unreadable) {
                    now = null;  // whether it is on cannot be told: asked all the same
                }
            }
            if (now == null || e.getKey().read().applyAsInt(now) != 0) {
                Confirm.ask(spec, confirm.yes, "turn " + e.getKey().key() + " off on controller " + c.index(), risk);
            }
        }
    }

    /** The changed settings under the sections and labels of 'raidctl controller', in its order. */
    private static void print(Outline outline, int controller, Map<Setting, Integer> settings,
            ControllerInfo back) {
        outline.heading(0, "Controller " + controller);
        Map<String, Map<String, String>> sections = new LinkedHashMap<>();
        for (Setting s : SETTINGS) {
            if (!settings.containsKey(s)) {
                continue;
            }
            String value;
            if (s.port() >= 0) {
                value = "ALPE " + onOff(back.ports().alpe().get(s.port()) ? 1 : 0) + ", hot plug "
                        + onOff(back.ports().hotPlug().get(s.port()) ? 1 : 0);
            } else {
                int v = s.read().applyAsInt(back);
                value = s.kind() == Kind.SWITCH ? onOff(v) : Integer.toString(v);
            }
            sections.computeIfAbsent(s.section(), k -> new LinkedHashMap<>()).put(s.label(), value);
        }
        sections.forEach((section, fields) -> {
            outline.heading(1, section);
            outline.fields(2, fields);
        });
    }

    /** A switch as 'controller' shows it: on, off, or the byte the record holds when it is neither 1 nor 0. */
    private static String onOff(int value) {
        return ControllerCommand.onOff(Integer.toString(value));
    }

    /**
     * The settings in command-line order with their values as the library
     * takes them; anything else is a usage error.
     */
    static Map<Setting, Integer> parse(CommandLine cli, List<String> assignments) {
        Map<Setting, Integer> settings = new LinkedHashMap<>();
        for (String assignment : assignments) {
            int eq = assignment.indexOf('=');
            if (eq <= 0) {
                throw new CommandLine.ParameterException(cli, "expected KEY=VALUE, got '" + assignment + "'");
            }
            String key = assignment.substring(0, eq).trim();
            Setting setting = setting(key);
            if (setting == null) {
                throw new CommandLine.ParameterException(cli, "unknown setting '" + key + "'"
                        + UsageErrors.nearest(key, SETTINGS.stream().map(Setting::key).toList())
                        + " (the keys are in 'raidctl configure --help')");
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
            if (s.named(key)) {
                return s;
            }
        }
        return null;
    }

    /** The value: rates 0 to 100, numbers 0 to 255, switches on or off (also 1 or 0) as 1 or 0. */
    private static int value(CommandLine cli, Setting setting, String text) {
        String t = text.toLowerCase(Locale.ROOT);
        if (setting.kind() == Kind.SWITCH) {
            if (t.equals("on") || t.equals("1") || t.equals("yes") || t.equals("true")) {
                return 1;
            }
            if (t.equals("off") || t.equals("0") || t.equals("no") || t.equals("false")) {
                return 0;
            }
            throw new CommandLine.ParameterException(cli, setting.key() + " is on or off, not '" + text + "'");
        }
        int most = setting.kind() == Kind.RATE ? 100 : 255;
        if (t.matches("[0-9]{1,3}") && Integer.parseInt(t) <= most) {
            return Integer.parseInt(t);
        }
        throw new CommandLine.ParameterException(cli, setting.key() + " is a number from 0 to " + most
                + (setting.kind() == Kind.RATE ? " (a percentage)" : "") + ", not '" + text + "'");
    }
}
