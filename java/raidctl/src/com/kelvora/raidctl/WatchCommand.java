package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.render.Terminal;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.render.Visible;
import com.kelvora.raidctl.run.Run;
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
import com.kelvora.raid.api.ArrayHealth;
import com.kelvora.raid.api.Event;
import com.kelvora.raid.api.EventBatch;
import com.kelvora.raid.api.EventPosition;
import com.kelvora.raid.api.MemberHealth;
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
        versionProvider = Version.class,
        description = {"Shows the running background operations (rebuild, redundancy check, synchronization,"
                + " initialization, migration, expansion, media patrol) of controllers (all of them when none"
                + " is named) with progress bar, speed and time to go, refreshed until all have finished, only"
                + " paused ones remain, or you press Ctrl-C. An operation that ends is reported as finished,"
                + " aborted (with why: its target drive failed, a member failed, stopped) or ended, with the"
                + " state it left its array in; one that pauses or resumes is reported too.",
                "Exit status: the health of the controllers watched when the watch ends, as 'raidctl status'"
                        + " gives it (a bit mask: 0 healthy, 1 degraded, 2 an array offline, 4 something could not"
                        + " be read).",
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

    @Option(names = {"-d", "--logical-drive"}, paramLabel = "NUMBER",
            description = "Only the operation of this logical drive (of the one controller named).")
    private Ids.LogicalDrive drive;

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
        List<Integer> wanted = controllers.named();
        if (!(interval >= 0.1 && interval <= 3600)) {
            throw new CommandLine.ParameterException(cli, "--interval must be between 0.1 and 3600 seconds");
        }
        if (drive != null && wanted.size() != 1) {
            throw new CommandLine.ParameterException(cli, "--logical-drive needs exactly one controller");
        }
        List<Integer> indexes = wanted;
        Integer only = drive == null ? null : drive.number();
        Run run = Run.of(spec);
        PrintWriter out = run.out();
        boolean json = run.json();
        boolean redraw = !json && System.console() != null;
        try {
            List<RaidController> controllers = chosen(run.session(), indexes, only, cli);
            // where each log stood when the watch began: what an operation's end was is logged after it
            Map<Integer, EventPosition> positions = new HashMap<>();
            for (RaidController c : controllers) {
                try {
                    positions.put(c.index(), EventPosition.after(c.events()));
                } catch (RaidException unreadable) {
                    // its operations' ends are then told by their arrays' states alone
                }
            }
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
                    Operation now2 = current.get(o.key());
                    if (now2 == null) {
                        Outcome end = outcome(controllers, o, positions);
                        finished.add(o.object() + ": " + o.what() + " " + end.words());
                        Map<String, Object> m = operationJson(o, null, null);
                        m.put("final_state", end.state());
                        m.put("outcome", end.kind());
                        m.put("reason", end.reason());
                        finishedJson.add(m);
                    } else if (now2.paused() != o.paused()) {
                        finished.add(o.object() + ": " + o.what() + (now2.paused() ? " paused at " : " resumed at ")
                                + now2.percent() + "%");
                    }
                }
                boolean onlyPaused = !running.isEmpty() && running.stream().allMatch(Operation::paused);
                String ending = running.isEmpty()
                        ? (first ? "No background operation is running." : "All background operations have finished.")
                        : onlyPaused ? "Only paused operations remain." : null;
                if (json) {
                    Map<String, Object> doc = Documents.document("watch", null);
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
                    String stamp = redraw ? "" : Units.time(Instant.ofEpochMilli(now)) + " ";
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
                    // the watch ends with the health of what it watched, as status gives it
                    return Model.read(controllers).health().exitStatus();
                }
                before = current;
                Thread.sleep(Math.round(interval * 1000));
            }
        } catch (BridgeFailure | RaidException e) {
            if (json) {
                Map<String, Object> doc = Documents.document("watch", Documents.machineError(e));
                out.println(Json.write(doc));
                out.flush();
                return ExitStatus.FAILURE;
            }
            throw e instanceof BridgeFailure b ? b : new BridgeFailure(e.getMessage());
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

    /**
     * How an operation that is no longer running ended: finished, aborted
     * (and why), or ended in a way the log does not tell; and the state it
     * left its array (or drive) in.
     *
     * @param kind "finished", "aborted" or "ended"
     * @param reason why it was aborted, null otherwise
     * @param state the array's state now as status judges it ("optimal", "degraded" ...), with the
     *        operation running now if any; a drive's media patrol "stopped" or "done"; "gone" when the
     *        object is no longer there
     */
    record Outcome(String kind, String reason, String state) {
        String words() {
            switch (kind) {
                case "finished":
                    return "finished, " + state;
                case "aborted":
                    return "aborted: " + reason + "; " + state;
                default:
                    return "ended (the log does not say how), " + state;
            }
        }
    }

    /** The event kinds (upper 16 bits of an event id) of the operations, and the two ends of one. */
    private static final long KIND_INITIALIZATION = 0x3;
    private static final long KIND_MEDIA_PATROL = 0x4;
    private static final long KIND_REDUNDANCY_CHECK = 0x6;
    private static final long KIND_REBUILD = 0x7;
    private static final long KIND_MIGRATION = 0xA;
    private static final long KIND_EXPANSION = 0xB;
    private static final long KIND_SYNCHRONIZATION = 0xC;
    private static final long COMPLETED = 0x01;
    private static final long STOPPED = 0x0B;

    private static long eventKind(Operation o) {
        if (!o.logical()) {
            return KIND_MEDIA_PATROL;
        }
        switch (o.what()) {
            case "rebuild":
                return KIND_REBUILD;
            case "redundancy check":
                return KIND_REDUNDANCY_CHECK;
            case "synchronization":
                return KIND_SYNCHRONIZATION;
            case "initialization":
                return KIND_INITIALIZATION;
            case "expansion":
                return KIND_EXPANSION;
            default:
                return KIND_MIGRATION;
        }
    }

    static Outcome outcome(List<RaidController> controllers, Operation o, Map<Integer, EventPosition> positions) {
        RaidController c = controllers.stream().filter(x -> x.index() == o.controller()).findFirst().orElse(null);
        if (c == null) {
            return new Outcome("ended", null, "gone");
        }
        Event end = null;
        EventPosition since = positions.get(c.index());
        if (since != null) {
            try {
                EventBatch batch = c.events(since);
                for (Event e : batch.events()) {
                    long code = e.id() & 0xFFFF;
                    if ((e.id() >>> 16) == eventKind(o) && !e.parameters().isEmpty()
                            && e.parameters().get(0) == o.number() && (code == COMPLETED || code == STOPPED)) {
                        end = e;
                    }
                }
            } catch (RaidException unreadable) {
                // told by the state alone
            }
        }
        if (!o.logical()) {
            String state;
            int patrol;
            try {
                patrol = c.physicalDrive(o.number()).info().patrol().state().code();
                state = patrol == 3 ? "stopped" : "done";
            } catch (RaidException e) {
                patrol = -1;
                state = "gone";
            }
            if (end != null ? (end.id() & 0xFFFF) == COMPLETED : patrol == 4) {
                return new Outcome("finished", null, state);
            }
            if (end != null || patrol == 3) {
                return new Outcome("aborted", "stopped", state);
            }
            return new Outcome("ended", null, state);
        }
        Model.Machine machine = Model.read(List.of(c));
        Model.ControllerData read = machine.controllers().get(0);
        Model.ArrayData array = read.arrays().stream().filter(a -> a.info().number() == o.number()).findFirst()
                .orElse(null);
        if (array == null) {
            return new Outcome("ended", null, "gone");
        }
        ArrayHealth h = array.health();
        String state = h.state().word() + (array.info().activity().kind() == ActivityKind.NONE ? ""
                : ", now " + activity(array.info()));
        if (end == null) {
            return new Outcome("ended", null, state);
        }
        if ((end.id() & 0xFFFF) == COMPLETED) {
            return new Outcome("finished", null, state);
        }
        // why: what the health judgement found (a rebuild whose target failed), else a member that failed
        String key = "rebuild_aborted/" + c.index() + "/logical_drive/" + o.number();
        String marker = " was aborted: ";
        String why = machine.health().findings().stream().filter(f -> f.key().equals(key))
                .map(f -> f.reason().substring(f.reason().indexOf(marker) + marker.length())).findFirst()
                .orElse(null);
        if (why == null) {
            List<Integer> failed = h.membersIn(MemberHealth.State.FAILED);
            why = !failed.isEmpty() ? (failed.size() == 1 ? "member drive " : "member drives ")
                    + failed.stream().map(String::valueOf).collect(java.util.stream.Collectors.joining(", "))
                    + " failed" : "stopped";
        }
        return new Outcome("aborted", why, state);
    }

    private static String activity(LogicalDriveInfo i) {
        ActivityKind kind = i.activity().kind();
        if (kind == ActivityKind.MIGRATION) {
            return i.targetRaidMode() == i.raidLevelCode() ? "expansion"
                    : "migration to raid " + RaidLevel.ofCode(i.targetRaidMode()).userName();
        }
        return Documents.word(kind).replace('_', ' ');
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
                Model.ArrayData a = new Model.ArrayData(i, null);
                found.add(new Operation(c.index(), true, d.number(), i.name(), activity(a.info()),
                        Math.max(0, a.percent()), a.info().activity().stateCode() == 2, Documents.word(i.status()),
                        controllers.size() > 1));
            }
            if (only != null) {
                continue;
            }
            for (RaidPhysicalDrive d : c.physicalDrives()) {
                PhysicalDriveInfo p = d.info();
                int state = p.patrol().state().code();
                if (state == 1 || state == 2) {
                    found.add(new Operation(c.index(), false, d.number(), "", "media patrol",
                            p.patrol().progress(), state == 2, null, controllers.size() > 1));
                }
            }
        }
        return found;
    }
}
