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
import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.PhysicalDrive;
import com.kelvora.raid.ResultCode;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl watch [CONTROLLER...]}: progress bars of the running
 * background operations, refreshed until every one has finished or the
 * user interrupts.
 */
@Command(name = "watch",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Shows the running background operations (rebuild, redundancy check, synchronisation,"
                + " initialisation, migration, expansion, media patrol) of controllers (all of them when none"
                + " is named) as progress bars, refreshed until all have finished or you press Ctrl-C.")
final class WatchCommand implements Callable<Integer>, Output.OwnJson {
    private static final int BAR = 30;

    @Spec
    private CommandSpec spec;

    @Parameters(paramLabel = "CONTROLLER", arity = "0..*", description = "Controller index, as 'show' lists it.")
    private List<String> wanted = new ArrayList<>();

    @Option(names = "--interval", paramLabel = "SECONDS", defaultValue = "1",
            description = "Seconds between two looks (0.1 to 3600, default ${DEFAULT-VALUE}).")
    private double interval;

    @Option(names = "--once", description = "Look once and stop.")
    private boolean once;

    @Option(names = {"-d", "--drive"}, paramLabel = "ID",
            description = "Only the operation of this logical drive (of the one controller named).")
    private String drive;

    /** One running operation as one look saw it. */
    record Operation(String controller, String object, String name, String what, int percent, boolean paused) {
        Map<String, Object> asJson() {
            Map<String, Object> m = new LinkedHashMap<>();
            m.put("controller", Integer.parseInt(controller));
            m.put("object", object);
            m.put("name", name);
            m.put("operation", what);
            m.put("percent", percent);
            m.put("paused", paused);
            return m;
        }
    }

    @Override
    public Integer call() throws InterruptedException {
        CommandLine cli = spec.commandLine();
        if (!(interval >= 0.1 && interval <= 3600)) {
            throw new CommandLine.ParameterException(cli, "--interval must be between 0.1 and 3600 seconds");
        }
        PrintWriter out = cli.getOut();
        // With --json, each look is one line of JSON.
        boolean json = Output.json();
        boolean redraw = !json && System.console() != null;
        if (drive != null && wanted.size() != 1) {
            throw new CommandLine.ParameterException(cli, "--drive needs exactly one controller");
        }
        try (Session session = Session.open()) {
            Map<String, String> controllers = session.controllers(wanted, cli);
            if (drive != null) {
                Checks.logicalDrive(spec, wanted.get(0), drive);
            }
            int drawn = 0;
            boolean first = true;
            for (;;) {
                List<Operation> running = look(controllers.keySet(), drive);
                if (json) {
                    Map<String, Object> sample = new LinkedHashMap<>();
                    sample.put("time", System.currentTimeMillis() / 1000);
                    List<Object> list = new ArrayList<>();
                    running.forEach(o -> list.add(o.asJson()));
                    sample.put("operations", list);
                    out.println(Json.write(sample));
                } else {
                    if (redraw && drawn > 0) {
                        out.print("\033[" + drawn + "A\033[J");  // back over the last look
                    }
                    List<String> lines = lines(running, first);
                    lines.forEach(out::println);
                    drawn = lines.size();
                    if (!redraw && !running.isEmpty() && !once) {
                        out.println();
                    }
                }
                out.flush();
                first = false;
                if (running.isEmpty() || once) {
                    return 0;
                }
                Thread.sleep(Math.round(interval * 1000));
            }
        }
    }

    private static List<String> lines(List<Operation> running, boolean first) {
        List<String> lines = new ArrayList<>();
        if (running.isEmpty()) {
            lines.add(first ? "No background operation is running." : "All background operations have finished.");
            return lines;
        }
        int width = 0;
        for (Operation o : running) {
            width = Math.max(width, label(o).length());
        }
        for (Operation o : running) {
            lines.add(String.format(Locale.ROOT, "%-" + width + "s  %s %3d%%%s", label(o), bar(o.percent()),
                    o.percent(), o.paused() ? "  paused" : ""));
        }
        return lines;
    }

    private static String label(Operation o) {
        return "controller " + o.controller() + "  " + o.object() + (o.name().isEmpty() ? "" : " \"" + o.name() + "\"")
                + "  " + o.what();
    }

    static String bar(int percent) {
        int filled = Math.max(0, Math.min(BAR, percent * BAR / 100));
        return "[" + "#".repeat(filled) + ".".repeat(BAR - filled) + "]";
    }

    /** The operations running on the controllers now; only logical drive {@code only}'s when it is given. */
    static List<Operation> look(Iterable<String> controllers, String only) {
        List<Operation> found = new ArrayList<>();
        for (String controller : controllers) {
            for (String drive : children(controller, "LD")) {
                if (only != null && !Ids.show(drive).equals(Ids.show(only.trim()))) {
                    continue;
                }
                Operation o = logicalDrive(controller, drive);
                if (o != null) {
                    found.add(o);
                }
            }
            if (only != null) {
                continue;
            }
            for (String drive : children(controller, "PD")) {
                Operation o = patrol(controller, drive);
                if (o != null) {
                    found.add(o);
                }
            }
        }
        return found;
    }

    private static List<String> children(String controller, String kind) {
        List<String> ids = new ArrayList<>();
        BridgeFailure.check("cannot list the " + (kind.equals("LD") ? "logical" : "physical") + " drives of controller "
                + controller, Controller.apiDiscover("", controller, kind, ids));
        return ids;
    }

    private static Map<String, String> ask(String what, int code, Hashtable<String, String> table) {
        BridgeFailure.check("cannot read " + what, code);
        return table;
    }

    private static Hashtable<String, String> keys(String... keys) {
        Hashtable<String, String> t = new Hashtable<>();
        for (String k : keys) {
            t.put(k, "");
        }
        return t;
    }

    private static Operation logicalDrive(String controller, String drive) {
        String what = "logical drive " + Ids.show(drive) + " of controller " + controller;
        Hashtable<String, String> t = keys("driveName", "driveActivity", "driveActivityState", "raidLevel",
                "targetRaidMode");
        Map<String, String> a = ask(what, LogicalDrive.apiGetAttribute("", controller, drive, t), t);
        String operation;
        String progressKey;
        switch (a.get("driveActivity")) {
            case "1":
                operation = "redundancy check";
                progressKey = "rcProgress";
                break;
            case "2":
                operation = "rebuild";
                progressKey = "rebuildProgress";
                break;
            case "3":
                String level = a.get("raidLevel");
                String target = a.get("targetRaidMode");
                boolean migrates = !target.equals(level);
                operation = migrates ? "migration to RAID " + LogicalDrives.levelName(target) : "expansion";
                progressKey = "migrationProgress";
                break;
            case "4":
                operation = "initialisation";
                progressKey = "initProgress";
                break;
            case "5":
                operation = "synchronisation";
                progressKey = "syncProgress";
                break;
            default:
                return null;
        }
        Hashtable<String, String> p = keys(progressKey);
        int percent = number(ask(what, LogicalDrive.apiGetAttribute("", controller, drive, p), p).get(progressKey));
        return new Operation(controller, "logical drive " + Ids.show(drive), a.get("driveName"), operation, percent,
                "2".equals(a.get("driveActivityState")));
    }

    private static Operation patrol(String controller, String drive) {
        Hashtable<String, String> t = keys("patrolState", "patrolProgress");
        int code = PhysicalDrive.apiGetAttribute("", controller, drive, t);
        if (code != ResultCode.SUCCESS) {
            // A drive whose patrol cannot be read runs none that can be shown.
            return null;
        }
        String state = t.get("patrolState");
        if (!state.equals("1") && !state.equals("2")) {
            return null;
        }
        return new Operation(controller, "physical drive " + Ids.show(drive), "", "media patrol",
                number(t.get("patrolProgress")), state.equals("2"));
    }

    private static int number(String text) {
        try {
            return Integer.parseInt(text);
        } catch (NumberFormatException notANumber) {
            return 0;
        }
    }
}
