package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.RaidLogicalDrive;
import com.kelvora.raid.api.RaidPhysicalDrive;
import com.kelvora.raid.api.RaidSystem;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl watch [CONTROLLER...]}: progress bars of the running
 * background operations with their speed and the time still to go,
 * refreshed until every one has finished (or only paused ones remain), and
 * the state each operation left its array in.
 */
@Command(name = "watch",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = {"Shows the running background operations (rebuild, redundancy check, synchronization,"
                + " initialization, migration, expansion, media patrol) of controllers (all of them when none"
                + " is named) with progress bar, speed and time to go, refreshed until all have finished, only"
                + " paused ones remain, or you press Ctrl-C. An operation that ends is reported with the state"
                + " of its array.",
                "On a terminal the lines fit its width and are redrawn in place; otherwise each look is printed"
                        + " with its time (UTC, as 2027-01-02 14:05:09Z)."})
final class WatchCommand implements Callable<Integer> {
    private static final int BAR = 30;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Targets.Controllers controllers;

    @Option(names = "--interval", paramLabel = "SECONDS", defaultValue = "1",
            description = "Seconds between two looks (0.1 to 3600, default ${DEFAULT-VALUE}).")
    private double interval;

    @Option(names = "--once", description = "Look once and stop.")
    private boolean once;

    @Option(names = {"-d", "--logical-drive"}, paramLabel = "ID",
            description = "Only the operation of this logical drive (of the one controller named).")
    private String drive;

    /** One running operation as one look saw it. */
    record Operation(int controller, boolean logical, int number, String name, String what, int percent,
            boolean paused, String status, boolean manyControllers) {
        String key() {
            return controller + (logical ? "/ld" : "/pd") + number + "/" + what;
        }

        /** The object, e.g. {@code logical drive 1 "Data"}, its controller first when several are watched. */
        String object() {
            return (manyControllers ? "controller " + controller + " " : "")
                    + (logical ? "logical drive " : "physical drive ") + number
                    + (name.isEmpty() ? "" : " \"" + Visible.text(name) + "\"");
        }

        String label() {
            return object() + " " + what;
        }
    }

    /** Where an operation was first seen moving: for its speed. */
    private record Seen(int percent, long millis) {
    }

    @Override
    public Integer call() throws InterruptedException {
        CommandLine cli = spec.commandLine();
        List<String> wanted = controllers.named();
        if (!(interval >= 0.1 && interval <= 3600)) {
            throw new CommandLine.ParameterException(cli, "--interval must be between 0.1 and 3600 seconds");
        }
        if (drive != null && wanted.size() != 1) {
            throw new CommandLine.ParameterException(cli, "--logical-drive needs exactly one controller");
        }
        List<Integer> indexes = Data.indexes(cli, wanted);
        Integer only = drive == null ? null : Data.indexes(cli, List.of(drive)).get(0);
        PrintWriter out = cli.getOut();
        boolean json = Output.json();
        boolean redraw = !json && System.console() != null;
        try (RaidSystem raid = RaidSystem.open()) {
            List<RaidController> controllers = chosen(raid, indexes, only, cli);
            Map<String, Seen> seen = new HashMap<>();
            Map<String, Operation> before = new LinkedHashMap<>();
            int drawn = 0;
            boolean first = true;
            for (;;) {
                long now = System.currentTimeMillis();
                List<Operation> running = look(controllers, only);
                Map<String, Operation> current = new LinkedHashMap<>();
                running.forEach(o -> current.put(o.key(), o));
                List<String> finished = new ArrayList<>();
                List<Object> finishedJson = new ArrayList<>();
                for (Operation o : before.values()) {
                    if (!current.containsKey(o.key())) {
                        String state = finalState(controllers, o);
                        finished.add(o.object() + ": " + o.what() + " finished, " + state
                                + (o.logical() && state.equals("online") && !"online".equals(o.status()) ? " again" : ""));
                        Map<String, Object> m = operationJson(o, null, null);
                        m.put("final_state", state);
                        finishedJson.add(m);
                    }
                }
                boolean onlyPaused = !running.isEmpty() && running.stream().allMatch(Operation::paused);
                String ending = running.isEmpty()
                        ? (first ? "No background operation is running." : "All background operations have finished.")
                        : onlyPaused ? "Only paused operations remain." : null;
                if (json) {
                    Map<String, Object> doc = Data.document("watch", null);
                    doc.put("time", now / 1000);
                    List<Object> list = new ArrayList<>();
                    for (Operation o : running) {
                        Double speed = speed(seen, o, now);
                        list.add(operationJson(o, speed, eta(o, speed)));
                    }
                    doc.put("operations", list);
                    doc.put("finished", finishedJson);
                    out.println(Json.write(doc));
                } else {
                    int width = redraw ? Terminal.columns() : Integer.MAX_VALUE;
                    if (redraw && drawn > 0) {
                        Visible.raw(out, "\033[" + drawn + "A\033[J");  // back over the rows of the last look
                    }
                    String stamp = redraw ? "" : EventsCommand.TIME.format(Instant.ofEpochMilli(now)) + " ";
                    finished.forEach(l -> out.println(Terminal.fit(stamp + l, width)));
                    List<String> lines = new ArrayList<>();
                    for (Operation o : running) {
                        lines.add(Terminal.fit(stamp + line(o, speed(seen, o, now), width - stamp.length()), width));
                    }
                    if (ending != null) {
                        lines.add(Terminal.fit(stamp + ending, width));
                    }
                    lines.forEach(out::println);
                    drawn = redraw && ending == null ? lines.size() : 0;
                }
                out.flush();
                first = false;
                if (ending != null || once) {
                    return 0;
                }
                before = current;
                Thread.sleep(Math.round(interval * 1000));
            }
        } catch (RaidException e) {
            if (json) {
                Map<String, Object> doc = Data.document("watch", Data.error("machine", e.code(), e.getMessage(),
                        Main.EXIT_FAILURE));
                out.println(Json.write(doc));
                out.flush();
                return Main.EXIT_FAILURE;
            }
            throw new BridgeFailure(e.getMessage());
        }
    }

    private static List<RaidController> chosen(RaidSystem raid, List<Integer> indexes, Integer only, CommandLine cli) {
        List<RaidController> all = new ArrayList<>(raid.controllers());
        all.sort(java.util.Comparator.comparingInt(RaidController::index));
        List<RaidController> out = new ArrayList<>();
        for (int index : indexes) {
            RaidController c = all.stream().filter(x -> x.index() == index).findFirst().orElseThrow(
                    () -> new CommandLine.ParameterException(cli, "no controller " + index + " on this machine"));
            out.add(c);
        }
        if (only != null) {
            List<Integer> numbers = out.get(0).logicalDrives().stream().map(RaidLogicalDrive::number).toList();
            if (!numbers.contains(only)) {
                throw new CommandLine.ParameterException(cli, "no logical drive " + only + " on controller "
                        + indexes.get(0) + " (logical drives: " + numbers + ")");
            }
        }
        return out.isEmpty() ? all : out;
    }

    /** The progress per second since the operation was first seen, or null before it has moved. */
    private static Double speed(Map<String, Seen> seen, Operation o, long now) {
        Seen s = seen.putIfAbsent(o.key(), new Seen(o.percent(), now));
        if (s == null || o.percent() <= s.percent() || now <= s.millis()) {
            return null;
        }
        return (o.percent() - s.percent()) * 1000.0 / (now - s.millis());
    }

    private static Long eta(Operation o, Double speed) {
        return speed == null || o.paused() ? null : Math.round((100 - o.percent()) / speed);
    }

    private static Map<String, Object> operationJson(Operation o, Double speed, Long eta) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("controller", o.controller());
        m.put(o.logical() ? "logical_drive" : "physical_drive", o.number());
        m.put("name", o.name().isEmpty() ? null : o.name());
        m.put("operation", o.what().replace(' ', '_'));
        m.put("percent", o.percent());
        m.put("state", o.paused() ? "paused" : "running");
        m.put("percent_per_second", speed == null ? null : Math.round(speed * 1000) / 1000.0);
        m.put("eta_seconds", eta);
        return m;
    }

    /** One operation's line, its bar as wide as the width leaves room for. */
    static String line(Operation o, Double speed, int width) {
        StringBuilder tail = new StringBuilder(String.format(Locale.ROOT, " %3d%%", o.percent()));
        if (o.paused()) {
            tail.append(" paused");
        } else if (speed != null) {
            tail.append(String.format(Locale.ROOT, " %.2f%%/s eta %s", speed, Terminal.duration(eta(o, speed))));
        }
        String label = o.label();
        // Room for the widest tail (" 100% 12.34%/s eta 12h34m"), so that the bar keeps its width.
        int room = width - 1 - label.length() - Math.max(26, tail.length()) - 3;
        int bar = Math.min(BAR, room);
        return bar >= 5 ? label + " " + bar(o.percent(), bar) + tail : label + tail;
    }

    static String bar(int percent, int width) {
        int filled = Math.max(0, Math.min(width, percent * width / 100));
        return "[" + "#".repeat(filled) + ".".repeat(width - filled) + "]";
    }

    /** What the operation left behind: the array's state now, or that it is gone. */
    private static String finalState(List<RaidController> controllers, Operation o) {
        for (RaidController c : controllers) {
            if (c.index() != o.controller()) {
                continue;
            }
            try {
                if (o.logical()) {
                    LogicalDriveInfo i = c.logicalDrive(o.number()).info();
                    return Data.word(i.status()) + (i.activity().kind() == ActivityKind.NONE ? ""
                            : ", now " + activity(i));
                }
                return c.physicalDrive(o.number()).info().patrol().state() == 3 ? "stopped" : "done";
            } catch (RaidException e) {
                return "gone (" + e.getMessage() + ")";
            }
        }
        return "gone";
    }

    private static String activity(LogicalDriveInfo i) {
        ActivityKind kind = i.activity().kind();
        if (kind == ActivityKind.MIGRATION) {
            return i.targetRaidMode() == i.raidLevelCode() ? "expansion"
                    : "migration to raid " + RaidLevel.ofCode(i.targetRaidMode()).userName();
        }
        return Data.word(kind).replace('_', ' ');
    }

    /** The operations running on the controllers now; only logical drive {@code only}'s when it is given. */
    static List<Operation> look(List<RaidController> controllers, Integer only) {
        List<Operation> found = new ArrayList<>();
        for (RaidController c : controllers) {
            for (RaidLogicalDrive d : c.logicalDrives()) {
                if (only != null && d.number() != only) {
                    continue;
                }
                LogicalDriveInfo i = d.info();
                if (i.activity().kind() == ActivityKind.NONE) {
                    continue;
                }
                Data.ArrayData a = new Data.ArrayData(i, List.of(), null);
                found.add(new Operation(c.index(), true, d.number(), i.name(), activity(a.info()),
                        Math.max(0, a.percent()), a.info().activity().state() == 2, Data.word(i.status()),
                        controllers.size() > 1));
            }
            if (only != null) {
                continue;
            }
            for (RaidPhysicalDrive d : c.physicalDrives()) {
                PhysicalDriveInfo p = d.info();
                int state = p.patrol().state();
                if (state == 1 || state == 2) {
                    found.add(new Operation(c.index(), false, d.number(), "", "media patrol",
                            p.patrol().progress(), state == 2, null, controllers.size() > 1));
                }
            }
        }
        return found;
    }
}
