package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.time.ZoneOffset;
import java.time.format.DateTimeFormatter;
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
 * table of time (as the library stored it, in UTC), severity, event id,
 * array name and text.
 */
@Command(name = "events",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Prints the event log of controllers (all of them when none is named) as a table: "
                + "the time the controller recorded (UTC), severity, event id, array and text.")
final class EventsCommand implements Callable<Integer>, Output.OwnJson {
    static final String[] HEADINGS = {"TIME (UTC)", "SEVERITY", "ID", "ARRAY", "TEXT"};
    /** Event times as the library stored them, in UTC. */
    static final DateTimeFormatter TIME = DateTimeFormatter.ofPattern("yyyy-MM-dd HH:mm:ss").withZone(ZoneOffset.UTC);

    @Spec
    private CommandSpec spec;

    @Parameters(paramLabel = "CONTROLLER", arity = "0..*", description = "Controller index, as 'show' lists it.")
    private List<String> wanted = new ArrayList<>();

    @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
            description = "Only this controller (the same as naming it).")
    private List<String> controllerOption = new ArrayList<>();

    @Option(names = "--severity", paramLabel = "LEVEL",
            description = "Only events at least this severe: information, warning or error.")
    private String severity;

    @Override
    public Integer call() {
        PrintWriter out = spec.commandLine().getOut();
        List<String> named = new ArrayList<>(wanted);
        named.addAll(controllerOption);
        List<Integer> indexes = Data.indexes(spec.commandLine(), named);
        Severity least = least(severity);
        if (Output.json()) {
            return Data.print(out, "events", indexes, false, (doc, read) -> {
                List<Object> events = new ArrayList<>();
                for (Data.ControllerData c : read) {
                    for (Event e : events(c)) {
                        if (e.severity().code() >= least.code()) {
                            events.add(Data.event(c.handle().index(), e));
                        }
                    }
                }
                doc.put("events", events);
                return null;
            });
        }
        Outline outline = new Outline(out);
        try (RaidSystem raid = RaidSystem.open()) {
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
                for (Event e : c.events()) {
                    if (e.severity().code() >= least.code()) {
                        long seconds = e.time().getEpochSecond();
                        rows.add(new String[] {seconds == 0 ? "(not stored)" : TIME.format(e.time()),
                                Data.word(e.severity()), String.format("0x%08X", e.id()),
                                e.arrayName().isEmpty() ? "-" : oneLine(e.arrayName()), oneLine(e.text())});
                    }
                }
                if (rows.isEmpty()) {
                    outline.heading(1, "no events");
                } else {
                    rows.add(0, HEADINGS);
                    outline.table(1, rows);
                }
            }
        } catch (RaidException e) {
            throw new BridgeFailure(e.getMessage());
        }
        out.flush();
        return 0;
    }

    private static List<Event> events(Data.ControllerData c) {
        try {
            return c.handle().events();
        } catch (RaidException e) {
            c.errors().add(Data.error("events", e.code(), e.getMessage(), Main.EXIT_FAILURE));
            return List.of();
        }
    }

    private Severity least(String word) {
        if (word == null) {
            return Severity.INFORMATION;
        }
        for (Severity s : Severity.values()) {
            if (Data.word(s).equals(word.trim().toLowerCase(java.util.Locale.ROOT))) {
                return s;
            }
        }
        throw new picocli.CommandLine.ParameterException(spec.commandLine(),
                "--severity " + word + ": give information, warning or error");
    }

    /** Line breaks and tabs in a text would break the table's lines. */
    private static String oneLine(String text) {
        return text.replaceAll("[\\r\\n\\t]+", " ");
    }
}
