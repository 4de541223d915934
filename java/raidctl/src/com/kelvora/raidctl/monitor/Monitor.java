package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.channels.FileLock;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.function.Supplier;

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
    private final Supplier<MachineView> views;
    private MonitorState state;

    /**
     * A monitor.
     *
     * @param routes where alerts go
     * @param log where its own messages go
     * @param statePath its state file
     * @param views opens a view of the machine (a library session) for a round
     */
    public Monitor(List<Route> routes, Log log, Path statePath, Supplier<MachineView> views) {
        this.routes = List.copyOf(routes);
        this.log = log;
        this.statePath = statePath;
        this.views = views;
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
     * One round: a look, its alerts sent through every route, the state saved.
     *
     * @param view the machine
     * @return how many sends failed (each said in the log)
     * @throws IOException when the state could not be saved
     */
    public int round(MachineView view) throws IOException {
        Look look = view.look(state.cursors());
        List<Alert> alerts = Transitions.of(state, look);
        int failed = send(routes, alerts, log);
        state.save(statePath);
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

    /**
     * Runs rounds until stopped, one every interval.
     *
     * @param intervalSeconds the seconds between rounds
     * @param stopped tells when to stop
     * @throws InterruptedException when interrupted between rounds
     */
    public void run(int intervalSeconds, Supplier<Boolean> stopped) throws InterruptedException {
        try (MachineView view = views.get()) {
            while (!stopped.get()) {
                long started = System.nanoTime();
                try {
                    round(view);
                } catch (IOException | RuntimeException e) {
                    log.say(Priority.ERR, "raidctl monitor: " + Texts.oneLine(e.getMessage()));
                }
                long left = TimeUnit.SECONDS.toNanos(intervalSeconds) - (System.nanoTime() - started);
                while (left > 0 && !stopped.get()) {
                    long step = Math.min(left, TimeUnit.MILLISECONDS.toNanos(200));
                    TimeUnit.NANOSECONDS.sleep(step);
                    left -= step;
                }
            }
        }
    }
}
