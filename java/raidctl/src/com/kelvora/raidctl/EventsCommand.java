package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.render.Visible;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;


import com.kelvora.raid.api.Event;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSystem;
import com.kelvora.raid.api.Severity;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl events [CONTROLLER...]}: the event log of controllers as a
 * table of time (as the library stored it, in UTC, marked 'Z'), severity,
 * event id, array name and text; the most recent ones, or all, or those
 * that arrive while it follows the log.
 */
@Command(name = "events",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = {"Prints the event log of controllers (all of them when none is named) as a table: "
                + "the time the controller recorded (UTC, written with a trailing Z), severity, event id, array"
                + " and text; oldest first, the " + EventsCommand.RECENT + " most recent per controller unless"
                + " --all or --count says otherwise.",
                "With --follow it then looks for new events every --interval seconds and prints each as it"
                        + " arrives, its controller first, until interrupted (or --for seconds have passed)."})
final class EventsCommand implements Callable<Integer> {
    /** The events per controller shown without --all or --count. */
    static final int RECENT = 100;
    static final String[] HEADINGS = {"TIME (UTC)", "SEVERITY", "ID", "ARRAY", "TEXT"};

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Option(names = "--all", description = "Every event the controller keeps.")
    private boolean all;

    @Option(names = {"-n", "--count"}, paramLabel = "N",
            description = "The N most recent events per controller (default " + RECENT + ").")
    private Integer count;

    @Option(names = {"-f", "--follow"}, description = "After the log, print new events as they arrive.")
    private boolean follow;

    @Option(names = "--interval", paramLabel = "SECONDS", defaultValue = "1",
            description = "With --follow: seconds between two looks at the log (0.1 to 3600, default ${DEFAULT-VALUE}).")
    private double interval;

    @Option(names = "--for", paramLabel = "SECONDS",
            description = "With --follow: stop after this many seconds (default: until interrupted).")
    private Double followFor;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Targets.Controllers controllers = new Targets.Controllers();

    @Option(names = "--severity", paramLabel = "LEVEL", completionCandidates = Candidates.Severities.class,
            description = "Only events at least this severe: information, warning or error.")
    private Severity severity;

    @Override
    public Integer call() {
        Run run = Run.of(spec);
        PrintWriter out = run.out();
        List<Integer> indexes = controllers.named();
        Severity least = severity == null ? Severity.INFORMATION : severity;
        if (count != null && (count < 1 || all)) {
            throw new picocli.CommandLine.ParameterException(spec.commandLine(),
                    all ? "--all and --count exclude each other" : "--count must be 1 or more");
        }
        if (!(interval >= 0.1 && interval <= 3600) || (followFor != null && !(followFor >= 0))) {
            throw new picocli.CommandLine.ParameterException(spec.commandLine(),
                    "--interval must be between 0.1 and 3600 seconds, --for 0 or more");
        }
        int keep = this.all ? Integer.MAX_VALUE : count != null ? count : RECENT;
        if (run.json() && follow) {
            return followJson(run, indexes, least, keep);
        }
        if (script.active() && follow) {
            throw new picocli.CommandLine.ParameterException(spec.commandLine(),
                    "--follow prints a table or, with --json, a document per look: not with -t or --export");
        }
        Listing.Fill fill = (doc, read) -> {
            List<Object> events = new ArrayList<>();
            for (Model.ControllerData c : read) {
                for (Event e : recent(events(c), keep, least)) {
                    events.add(Documents.event(c.index(), e));
                }
            }
            doc.put("events", events);
            return null;
        };
        if (script.active()) {
            return Listing.print(run, "events", indexes, script, "events", fill);
        }
        if (run.json()) {
            return Listing.print(run, "events", indexes, fill);
        }
        Outline outline = new Outline(out);
        java.util.Map<Integer, Event> newest = new java.util.HashMap<>();
        try {
            RaidSystem raid = run.session();
            List<RaidController> all = new ArrayList<>(raid.controllers());
            all.sort(java.util.Comparator.comparingInt(RaidController::index));
            if (all.isEmpty()) {
                out.println("No RAID controllers found.");
            }
            for (int index : indexes) {
                if (all.stream().noneMatch(c -> c.index() == index)) {
                    throw new picocli.CommandLine.ParameterException(spec.commandLine(), "no controller " + index
                            + " on this machine (controllers: " + all.stream().map(c -> String.valueOf(c.index()))
                                    .collect(java.util.stream.Collectors.joining(", ")) + ")");
                }
            }
            for (RaidController c : all) {
                if (!indexes.isEmpty() && !indexes.contains(c.index())) {
                    continue;
                }
                outline.heading(0, "Controller " + c.index());
                List<String[]> rows = new ArrayList<>();
                List<Event> log = c.events();
                newest.put(c.index(), log.isEmpty() ? null : log.get(log.size() - 1));
                List<Event> shown = recent(log, keep, least);
                for (Event e : shown) {
                    rows.add(row(e));
                }
                if (rows.isEmpty()) {
                    outline.heading(1, "no events");
                } else {
                    rows.add(0, HEADINGS);
                    outline.table(1, rows);
                }
                long matching = log.stream().filter(e -> e.severity().code() >= least.code()).count();
                if (shown.size() < matching) {
                    outline.heading(1, "(the " + shown.size() + " most recent of " + matching
                            + " events; --all shows every one)");
                }
            }
            out.flush();
            if (follow) {
                follow(raid, indexes, least, newest, (c, e) -> {
                    String[] r = row(e);
                    out.println("controller " + c + "  " + String.join("  ",
                            java.util.Arrays.stream(r).map(Visible::text).toList()));
                    out.flush();
                });
            }
        } catch (RaidException e) {
            throw new BridgeFailure(e.getMessage());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        out.flush();
        return 0;
    }

    /** One event as the table's row. */
    private static String[] row(Event e) {
        long seconds = e.time().getEpochSecond();
        return new String[] {seconds == 0 ? "(not stored)" : Units.time(e.time()),
                Documents.word(e.severity()), String.format("0x%08X", e.id()),
                e.arrayName().isEmpty() ? "-" : e.arrayName(), e.text()};
    }

    /** The last {@code keep} events at least {@code least} severe, oldest first. */
    private static List<Event> recent(List<Event> log, int keep, Severity least) {
        List<Event> matching = log.stream().filter(e -> e.severity().code() >= least.code()).toList();
        return matching.subList(Math.max(0, matching.size() - keep), matching.size());
    }

    /** What --follow does with each new event of controller {@code c}. */
    private interface Arrival {
        void event(int controller, Event e);
    }

    /**
     * Looks at the logs every --interval seconds and hands on the events
     * that have come since the last look (at first: since {@code newest},
     * the newest event of each log as printed), until --for has passed (or
     * for ever). An event is new when it follows the newest one seen before; a
     * log that no longer holds that one (it was cleared) is new as a whole.
     */
    private void follow(RaidSystem raid, List<Integer> indexes, Severity least, java.util.Map<Integer, Event> newest,
            Arrival arrival) throws InterruptedException {
        List<RaidController> controllers = new ArrayList<>(raid.controllers());
        controllers.removeIf(c -> !indexes.isEmpty() && !indexes.contains(c.index()));
        long end = followFor == null ? Long.MAX_VALUE : System.currentTimeMillis() + Math.round(followFor * 1000);
        while (System.currentTimeMillis() < end) {
            Thread.sleep(Math.max(1, Math.min(Math.round(interval * 1000), end - System.currentTimeMillis())));
            for (RaidController c : controllers) {
                List<Event> log;
                try {
                    log = c.events();
                } catch (RaidException unreadable) {
                    continue;  // tried again at the next look
                }
                Event last = newest.get(c.index());
                int from = last == null ? 0 : log.lastIndexOf(last) + 1;
                for (Event e : log.subList(from, log.size())) {
                    if (e.severity().code() >= least.code()) {
                        arrival.event(c.index(), e);
                    }
                }
                if (!log.isEmpty()) {
                    newest.put(c.index(), log.get(log.size() - 1));
                }
            }
        }
    }

    /** --follow with --json: the usual document, then one document per look that found new events. */
    private int followJson(Run run, List<Integer> indexes, Severity least, int keep) {
        PrintWriter out = run.out();
        java.util.Map<Integer, Event> newest = new java.util.HashMap<>();
        int exit = Listing.print(run, "events", indexes, (doc, read) -> {
            List<Object> events = new ArrayList<>();
            for (Model.ControllerData c : read) {
                List<Event> log = events(c);
                newest.put(c.index(), log.isEmpty() ? null : log.get(log.size() - 1));
                for (Event e : recent(log, keep, least)) {
                    events.add(Documents.event(c.index(), e));
                }
            }
            doc.put("events", events);
            return null;
        });
        out.flush();
        if (exit != 0) {
            return exit;
        }
        try {
            follow(run.session(), indexes, least, newest, (c, e) -> {
                java.util.Map<String, Object> doc = Documents.document("events", null);
                doc.put("events", List.of(Documents.event(c, e)));
                out.println(Json.write(doc));
                out.flush();
            });
        } catch (RaidException e) {
            out.println(Json.write(Documents.document("events", Documents.error("machine", e.code(), e.getMessage(),
                    ExitStatus.FAILURE))));
            out.flush();
            return ExitStatus.FAILURE;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return 0;
    }

    /** The controller's log as read with it (empty when it could not be read: the read's errors say so). */
    private static List<Event> events(Model.ControllerData c) {
        return c.events();
    }
}
