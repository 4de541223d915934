package com.kelvora.raidctl.run;

import com.kelvora.raidctl.model.BridgeFailure;
import java.io.PrintWriter;
import java.io.Writer;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.function.Supplier;

import com.kelvora.raid.Host;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSubsystem;
import com.kelvora.raid.api.RaidSystem;

import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;

/**
 * One run of the console: how it answers (text, one JSON document, or
 * script records), the writers it prints on, the document a change command
 * fills under {@code --json}, and the library session every command of the
 * run reads and changes the machine through. Made for each run of the
 * console and closed at its end; nothing of a run outlives it, so two runs
 * in one JVM see nothing of each other.
 *
 * <p>The session is opened once, on the first command that asks for it,
 * and a library that does not start (or a bridge that did not load) is one
 * failure for every command: a {@link BridgeFailure}, exit status 1, and in
 * a document the error "machine".
 */
public final class Run implements AutoCloseable {
    /** How a run answers. */
    public enum Mode {
        /** Text for people (the default). */
        TEXT,
        /** One JSON document ({@code --json}). */
        JSON,
        /** Records for scripts ({@code -t SEP}, {@code --export}). */
        SCRIPT
    }

    private final PrintWriter out;
    private final PrintWriter err;
    private PrintWriter text;
    private Mode mode = Mode.TEXT;
    private Map<String, Object> document;
    private RaidSystem raid;

    /** A run printing on {@code out} and {@code err}. */
    public Run(PrintWriter out, PrintWriter err) {
        this.out = out;
        this.err = err;
        this.text = out;
    }

    /** What the root command of a command line is: the keeper of its run. */
    public interface Holder {
        /** The run of this command line. */
        Run run(CommandLine cli);
    }

    /** The run a command of this command line belongs to. */
    public static Run of(CommandSpec spec) {
        CommandSpec root = spec.root();
        return ((Holder) root.userObject()).run(root.commandLine());
    }

    /** Where the run's text goes: standard output, or nowhere while a change command fills its document. */
    public PrintWriter out() {
        return text;
    }

    /** Where the run's messages go. */
    public PrintWriter err() {
        return err;
    }

    public Mode mode() {
        return mode;
    }

    public void mode(Mode mode) {
        this.mode = mode;
    }

    /** Whether this run answers in JSON. */
    public boolean json() {
        return mode == Mode.JSON;
    }

    /**
     * A change command's document, filled while the command runs: its text
     * is not printed meanwhile. Null ends the document and prints text again.
     */
    public void document(Map<String, Object> doc) {
        this.document = doc;
        this.text = doc == null ? out : new PrintWriter(Writer.nullWriter());
    }

    /** Whether a change command fills a document: only then does it read back what it changed for it. */
    public boolean changes() {
        return document != null;
    }

    /** Puts what the command changed into its document (nothing without {@code --json}). */
    public void put(String key, Object value) {
        if (document != null) {
            document.put(key, value);
        }
    }

    /**
     * The library session of this run, opened on the first call.
     *
     * @throws BridgeFailure when the bridge did not load or the library does not start
     */
    public RaidSystem session() {
        if (raid == null) {
            try {
                Host.requireBridge();
            } catch (LinkageError missing) {
                throw new BridgeFailure(missing.getMessage());
            }
            try {
                raid = RaidSystem.open();
            } catch (RaidException e) {
                throw new BridgeFailure("cannot open the RAID library session", e.code());
            }
        }
        return raid;
    }

    /**
     * The controllers of this machine in index order, subsystem by
     * subsystem; a subsystem whose controllers cannot be listed contributes
     * none. Throws when the subsystems cannot be listed.
     */
    public List<RaidController> controllers() {
        List<RaidController> found = new ArrayList<>();
        for (RaidSubsystem subsystem : subsystems()) {
            try {
                for (RaidController c : subsystem.controllers()) {
                    if (found.stream().noneMatch(f -> f.index() == c.index())) {
                        found.add(c);
                    }
                }
            } catch (RaidException unlisted) {
                // a subsystem without listable controllers has none to show
            }
        }
        found.sort(Comparator.comparingInt(RaidController::index));
        return found;
    }

    /** The subsystems of this machine, in the library's order; throws when they cannot be listed. */
    public List<RaidSubsystem> subsystems() {
        return call("cannot list the RAID subsystems", session()::subsystems);
    }

    /** The controller of this index, or null when the machine has none such. */
    public RaidController find(int index) {
        for (RaidController c : controllers()) {
            if (c.index() == index) {
                return c;
            }
        }
        return null;
    }

    /** The controller of this index (its existence is checked beforehand). */
    public RaidController controller(int index) {
        RaidController c = find(index);
        if (c == null) {
            throw new BridgeFailure("no controller " + index + " on this machine");
        }
        return c;
    }

    /**
     * The controllers named, in the order given, each once; every
     * controller when none is. A controller this machine does not have is a
     * usage error naming the ones it has.
     */
    public List<RaidController> controllers(CommandLine cli, List<Integer> wanted) {
        List<RaidController> all = controllers();
        if (wanted == null || wanted.isEmpty()) {
            return all;
        }
        List<RaidController> chosen = new ArrayList<>();
        for (int index : wanted) {
            RaidController c = all.stream().filter(x -> x.index() == index).findFirst().orElse(null);
            if (c == null) {
                throw new CommandLine.ParameterException(cli, "no controller " + index + " on this machine"
                        + (all.isEmpty() ? "" : " (controllers: " + String.join(", ",
                                all.stream().map(x -> Integer.toString(x.index())).toList()) + ")"));
            }
            if (!chosen.contains(c)) {
                chosen.add(c);
            }
        }
        return chosen;
    }

    /** Runs a typed API call; its refusal is a failure naming {@code what}, with the library's code. */
    public static <T> T call(String what, Supplier<T> call) {
        try {
            return call.get();
        } catch (RaidException e) {
            throw new BridgeFailure(what, e.code());
        }
    }

    /** {@link #call(String, Supplier)} for a call that answers nothing. */
    public static void run(String what, Runnable call) {
        call(what, () -> {
            call.run();
            return null;
        });
    }

    /**
     * Ends the run's session. What the commands did is done: a session that
     * does not close cleanly is ended by the library with the process.
     */
    @Override
    public void close() {
        if (raid != null) {
            try {
                raid.close();
            } catch (RaidException ignored) {
                // the library ends its session with the process
            }
            raid = null;
        }
    }
}
