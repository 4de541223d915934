package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.channels.FileLock;
import java.nio.file.Path;
import java.util.List;

/**
 * The monitor's rounds: look at the machine, tell the operator what
 * changed through every route, remember it.
 */
public final class Monitor {
    /** Where the monitor's own messages go (the journal under systemd, else standard error). */
    public interface Log {
        /**
         * Says one line.
         *
         * @param priority how urgent it is
         * @param line the line, already on one line
         */
        void say(Priority priority, String line);
    }

    private final List<Route> routes;
    private final Log log;
    private final Path statePath;
    private MonitorState state;

    /**
     * A monitor.
     *
     * @param routes where alerts go
     * @param log where its own messages go
     * @param statePath its state file
     */
    public Monitor(List<Route> routes, Log log, Path statePath) {
        this.routes = List.copyOf(routes);
        this.log = log;
        this.statePath = statePath;
    }

    /**
     * Takes the state file's lock and reads the state.
     *
     * @return the lock, to hold while the monitor runs
     * @throws IOException when another monitor holds it, or the file is not the monitor's own
     */
    public FileLock start() throws IOException {
        PrivateFiles.folder(statePath.toAbsolutePath().getParent());
        FileLock lock = PrivateFiles.lock(statePath);
        if (lock == null) {
            throw new IOException("another raidctl monitor uses the state file " + statePath);
        }
        try {
            state = MonitorState.load(statePath);
        } catch (IOException e) {
            lock.channel().close();
            throw e;
        }
        return lock;
    }

    /**
     * One round: a look at the machine, its alerts sent, the state saved.
     *
     * @param view the machine
     * @return how many sends failed (each said in the log)
     * @throws IOException when the state could not be saved
     */
    public int round(MachineView view) throws IOException {
        return apply(view.look(cursors()));
    }

    /**
     * The event log positions read up to, by controller.
     *
     * @return a copy
     */
    public synchronized java.util.Map<Integer, String> cursors() {
        return java.util.Map.copyOf(state.cursors());
    }

    /**
     * Tells what a look changed through every route, and saves the state.
     * The state in memory is brought up to the look even when it cannot be
     * saved, so that nothing is said twice while the monitor runs.
     *
     * @param look the look
     * @return how many sends failed (each said in the log)
     * @throws IOException when the state could not be saved
     */
    public synchronized int apply(Look look) throws IOException {
        List<Alert> alerts = Transitions.of(state, look);
        int failed = send(routes, alerts, log);
        state.save(statePath);
        return failed;
    }

    /** The key of the monitor's own finding that the RAID library could not be opened or read. */
    static final String LIBRARY_KEY = "monitor/library_unavailable";

    /**
     * Tells, once, that the machine could not be looked at at all (the library
     * would not open, or the watch ended): what was said of the machine
     * stands; the next look that works clears it.
     *
     * @param why the failure
     * @return how many sends failed
     */
    public synchronized int unavailable(Throwable why) {
        String text = "the RAID library could not be used: " + why.getMessage();
        Look look = new Look(java.time.Instant.now(), java.util.Map.of(LIBRARY_KEY, new Look.Finding(-1,
                "LibraryUnavailable", "LibraryAvailable", "the RAID library answers again", "machine", Priority.ERR,
                text, LIBRARY_KEY)), java.util.Map.of(), java.util.Set.of(-1));
        List<Alert> alerts = Transitions.of(state, look);
        int failed = send(routes, alerts, log);
        try {
            state.save(statePath);
        } catch (IOException notSaved) {
            log.say(Priority.ERR, "raidctl monitor: " + Texts.oneLine(notSaved.getMessage()));
        }
        return failed;
    }

    /**
     * Sends alerts through routes, saying each failure in the log.
     *
     * @param routes the routes
     * @param alerts the alerts
     * @param log where failures are said
     * @return how many sends failed
     */
    public static int send(List<Route> routes, List<Alert> alerts, Log log) {
        int failed = 0;
        for (Alert alert : alerts) {
            for (Route route : routes) {
                try {
                    route.send(alert);
                } catch (IOException e) {
                    failed++;
                    log.say(Priority.ERR, "raidctl monitor: " + route.describe() + " failed for "
                            + Texts.oneLine(alert.event()) + ": " + Texts.oneLine(e.getMessage()));
                }
            }
        }
        return failed;
    }
}
