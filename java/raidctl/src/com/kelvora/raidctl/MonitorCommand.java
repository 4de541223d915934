package com.kelvora.raidctl;

import com.kelvora.raidctl.model.ExitStatus;
import java.io.IOException;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.net.InetSocketAddress;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.RaidException;
import com.kelvora.raidctl.monitor.Alert;
import com.kelvora.raidctl.monitor.HealthView;
import com.kelvora.raidctl.monitor.ListenAddress;
import com.kelvora.raidctl.monitor.MachineView;
import com.kelvora.raidctl.monitor.MailRoute;
import com.kelvora.raidctl.monitor.MetricsServer;
import com.kelvora.raidctl.monitor.Monitor;
import com.kelvora.raidctl.monitor.MonitorConfig;
import com.kelvora.raidctl.monitor.MonitorState;
import com.kelvora.raidctl.monitor.Priority;
import com.kelvora.raidctl.monitor.ProgramRoute;
import com.kelvora.raidctl.monitor.Route;
import com.kelvora.raidctl.monitor.SyslogRoute;
import com.kelvora.raidctl.monitor.Texts;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl monitor}: watches the machine and tells the operator of
 * every change of its health, once.
 */
@Command(name = "monitor",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = {
                "Watches the machine and tells the operator of every change of its health once, through"
                        + " syslog, mail or a program; in the foreground (systemd) or once (--oneshot, cron).",
                "",
                "What it tells: an array degraded or offline, a rebuild started, finished or aborted, a drive"
                        + " failed, a spare used or none left, SMART trouble, the battery, a sensor out of its"
                        + " limits, a controller that cannot be read, and the library's events from a chosen"
                        + " severity up. The RAID library cannot tell a program of a change: the monitor asks it"
                        + " every interval (60 s unless set).",
                "",
                "What it reported and how far it read each event log it keeps in a state file, so that a"
                        + " restart neither repeats nor loses an alert; where a log dropped events it had not"
                        + " read, it says so. Alerts go to syslog (journal lines under systemd, else standard"
                        + " output, or logger), mail through sendmail (--mail) and a program (--program, run"
                        + " as PROGRAM EVENT OBJECT TEXT with RAIDCTL_EVENT, RAIDCTL_OBJECT, RAIDCTL_TEXT,"
                        + " RAIDCTL_PRIORITY, RAIDCTL_TIME, RAIDCTL_HOST set; never through a shell).",
                "",
                "Settings come from /etc/raidctl/monitor.conf (or --config) with the options winning;"
                        + " --metrics-listen also serves Prometheus metrics at /metrics (see 'raidctl metrics')."},
        exitCodeListHeading = "Exit status:%n",
        exitCodeList = {
                "0:stopped (by a signal), or --oneshot and --test: everything sent",
                "1:an alert could not be sent, the state file could not be used, or the RAID library could"
                        + " not be opened (said once through the routes)",
                "2:a usage error, or a wrong configuration file"})
public final class MonitorCommand implements Callable<Integer> {
    @Spec
    private CommandSpec spec;

    @Option(names = "--oneshot", description = "Look once, tell what changed since the last look, and exit.")
    private boolean oneshot;

    @Option(names = "--test", description = "Send a test alert through every route and exit.")
    private boolean test;

    @Option(names = "--config", paramLabel = "FILE",
            description = "The configuration file (default /etc/raidctl/monitor.conf, when it exists).")
    private Path config;

    @Option(names = "--interval", paramLabel = "SECONDS", description = "Seconds between two looks (default 60).")
    private String interval;

    @Option(names = "--state-file", paramLabel = "FILE",
            description = "The monitor's state file (default $XDG_STATE_HOME/raidctl/monitor.state).")
    private Path stateFile;

    @Option(names = "--mail", paramLabel = "ADDR",
            description = "Mail every alert to ADDR through sendmail (repeatable).")
    private List<String> mail = new ArrayList<>();

    @Option(names = "--program", paramLabel = "PATH", description = "Run PATH EVENT OBJECT TEXT for every alert.")
    private String program;

    @Option(names = "--syslog", paramLabel = "MODE", description = "auto, journal, logger, stdout or off.")
    private String syslog;

    @Option(names = "--event-severity", paramLabel = "SEVERITY",
            description = "Report the library's events from this severity up: information, warning (default),"
                    + " error or none.")
    private String eventSeverity;

    @Option(names = "--metrics-listen", paramLabel = "HOST:PORT",
            description = "Serve Prometheus metrics at http://HOST:PORT/metrics (PORT alone: 127.0.0.1).")
    private String metricsListen;

    @Option(names = "--metrics-public",
            description = "Allow --metrics-listen on an address that is not loopback: anyone who reaches it"
                    + " reads the machine's disks.")
    private boolean metricsPublic;

    @Override
    public Integer call() throws Exception {
        MonitorConfig settings;
        try {
            settings = settings();
        } catch (IllegalArgumentException | IOException wrong) {
            throw new ParameterException(spec.commandLine(), Texts.oneLine(wrong.getMessage()));
        }
        Map<String, String> environment = System.getenv();
        String mode = settings.get("syslog");
        SyslogRoute.Mode syslogMode = switch (mode) {
            case "auto" -> SyslogRoute.auto(environment);
            case "journal" -> SyslogRoute.Mode.JOURNAL;
            case "logger" -> SyslogRoute.Mode.LOGGER;
            case "stdout" -> SyslogRoute.Mode.STDOUT;
            default -> null;
        };
        PrintStream stdout = System.out;
        PrintWriter err = spec.commandLine().getErr();
        boolean journal = syslogMode == SyslogRoute.Mode.JOURNAL;
        Monitor.Log log = (priority, line) -> {
            if (journal) {
                byte[] bytes = ("<" + priority.code() + ">" + line + "\n").getBytes(StandardCharsets.UTF_8);
                synchronized (stdout) {
                    stdout.write(bytes, 0, bytes.length);
                    stdout.flush();
                }
            } else {
                err.println(line);
                err.flush();
            }
        };
        String host = hostName();
        List<Route> routes = new ArrayList<>();
        if (syslogMode != null) {
            routes.add(new SyslogRoute(syslogMode, stdout, settings.get("logger")));
        }
        if (!settings.mail().isEmpty()) {
            routes.add(new MailRoute(settings.get("sendmail"), settings.mail(), host));
        }
        if (!settings.get("program").isEmpty()) {
            routes.add(new ProgramRoute(settings.get("program"), host));
        }
        if (test) {
            return test(routes, host, log);
        }
        InetSocketAddress listen = null;
        if (!oneshot && !settings.get("metrics-listen").isEmpty()) {
            ListenAddress where = ListenAddress.parse(settings.get("metrics-listen"));
            try {
                listen = where.resolve();
            } catch (java.net.UnknownHostException unknown) {
                throw new ParameterException(spec.commandLine(), "--metrics-listen " + where + ": no such host");
            }
            if (!listen.getAddress().isLoopbackAddress() && !settings.metricsPublic()) {
                throw new ParameterException(spec.commandLine(), "--metrics-listen " + where + " is not a loopback"
                        + " address: the metrics would be open to the network; add --metrics-public (or"
                        + " metrics-public = yes) to mean it");
            }
        }
        Path state = settings.get("state-file").isEmpty() ? MonitorState.defaultPath(environment)
                : Path.of(settings.get("state-file"));
        Monitor monitor = new Monitor(routes, log, state);
        FileLock lock;
        try {
            lock = monitor.start();
        } catch (IOException cannot) {
            log.say(Priority.ERR, "raidctl monitor: " + Texts.oneLine(cannot.getMessage()));
            return ExitStatus.FAILURE;
        }
        try {
            if (oneshot) {
                try (MachineView view = HealthView.open(settings)) {
                    return monitor.round(view) == 0 ? 0 : ExitStatus.FAILURE;
                } catch (IOException notSaved) {
                    log.say(Priority.ERR, "raidctl monitor: " + Texts.oneLine(notSaved.getMessage()));
                    return ExitStatus.FAILURE;
                }
            }
            return foreground(monitor, settings, routes, state, log, listen);
        } catch (RaidException | LinkageError unavailable) {
            // the library would not open: said once through the routes, and the run fails
            monitor.unavailable(unavailable);
            log.say(Priority.ERR, "raidctl monitor: " + Texts.oneLine(unavailable.getMessage()));
            return ExitStatus.FAILURE;
        } finally {
            lock.channel().close();
        }
    }

    @SuppressWarnings("try") // the watch runs while the try block waits
    private int foreground(Monitor monitor, MonitorConfig settings, List<Route> routes, Path state, Monitor.Log log,
            InetSocketAddress listen) throws Exception {
        MetricsServer server = null;
        MachineView scrapes = null;
        if (listen != null) {
            InetSocketAddress address = listen;
            scrapes = HealthView.open(settings);
            MachineView view = scrapes;
            server = new MetricsServer(address, view::metrics);
            InetSocketAddress bound = server.address();
            log.say(Priority.INFO, "raidctl monitor: serving metrics at http://"
                    + new ListenAddress(bound.getAddress().getHostAddress(), bound.getPort()) + "/metrics");
        }
        List<String> described = new ArrayList<>();
        routes.forEach(r -> described.add(r.describe()));
        log.say(Priority.INFO, "raidctl monitor: looking at the machine every " + settings.intervalSeconds()
                + " s (the RAID library cannot tell of a change; the monitor asks it); alerts through "
                + (described.isEmpty() ? "no route" : String.join(", ", described)) + "; state file " + state);
        java.util.concurrent.CountDownLatch ended = new java.util.concurrent.CountDownLatch(1);
        java.util.concurrent.atomic.AtomicReference<Throwable> failure = new java.util.concurrent.atomic.AtomicReference<>();
        java.util.concurrent.CountDownLatch closed = new java.util.concurrent.CountDownLatch(1);
        // A signal (systemd's SIGTERM) ends the watch; the round in hand is finished and saved first.
        Thread hook = new Thread(() -> {
            ended.countDown();
            try {
                closed.await(20, java.util.concurrent.TimeUnit.SECONDS);
            } catch (InterruptedException interrupted) {
                Thread.currentThread().interrupt();
            }
        }, "monitor shutdown");
        Runtime.getRuntime().addShutdownHook(hook);
        try (HealthView view = HealthView.open(settings);
                AutoCloseable watch = view.watch(settings.intervalSeconds(), monitor.cursors(), look -> {
                    try {
                        monitor.apply(look);
                    } catch (IOException notSaved) {
                        log.say(Priority.ERR, "raidctl monitor: " + Texts.oneLine(notSaved.getMessage()));
                    }
                }, end -> {
                    failure.set(end);
                    monitor.unavailable(end);
                    ended.countDown();
                })) {
            ended.await();
        } finally {
            if (server != null) {
                server.close();
            }
            if (scrapes != null) {
                scrapes.close();
            }
            synchronized (monitor) {
                if (failure.get() != null) {
                    log.say(Priority.ERR, "raidctl monitor: the machine can no longer be looked at: "
                            + Texts.oneLine(String.valueOf(failure.get().getMessage())));
                } else {
                    log.say(Priority.INFO, "raidctl monitor: stopped");
                }
            }
            closed.countDown();
        }
        return failure.get() != null ? ExitStatus.FAILURE : 0;
    }

    private int test(List<Route> routes, String host, Monitor.Log log) {
        PrintWriter out = spec.commandLine().getOut();
        if (routes.isEmpty()) {
            out.println("No route to test: give --mail, --program or --syslog, or set them in the configuration.");
            return ExitStatus.FAILURE;
        }
        Alert alert = new Alert("TestMessage", "", Priority.INFO,
                "a test alert of raidctl monitor on " + host + ": this route works", Instant.now());
        int failed = 0;
        for (Route route : routes) {
            int f = Monitor.send(List.of(route), List.of(alert), log);
            failed += f;
            out.println((f == 0 ? "sent: " : "failed: ") + route.describe());
        }
        out.flush();
        return failed == 0 ? 0 : ExitStatus.FAILURE;
    }

    /** The configuration file's settings (when there is one) with the options over them. */
    private MonitorConfig settings() throws IOException {
        MonitorConfig c;
        if (config != null) {
            c = MonitorConfig.read(config);
        } else if (Files.isReadable(MonitorConfig.DEFAULT_FILE)) {
            c = MonitorConfig.read(MonitorConfig.DEFAULT_FILE);
        } else {
            c = MonitorConfig.defaults();
        }
        if (interval != null) {
            c.set("interval", interval, "--interval");
        }
        if (!mail.isEmpty()) {
            c.set("mail", String.join(",", mail), "--mail");
        }
        if (program != null) {
            c.set("program", program, "--program");
        }
        if (syslog != null) {
            c.set("syslog", syslog, "--syslog");
        }
        if (eventSeverity != null) {
            c.set("event-severity", eventSeverity, "--event-severity");
        }
        if (stateFile != null) {
            c.set("state-file", stateFile.toAbsolutePath().toString(), "--state-file");
        }
        if (metricsListen != null) {
            c.set("metrics-listen", metricsListen, "--metrics-listen");
        }
        if (metricsPublic) {
            c.set("metrics-public", "yes", "--metrics-public");
        }
        return c;
    }

    /** This machine's name, from the kernel, else the resolver. */
    static String hostName() {
        try {
            String name = Files.readString(Path.of("/proc/sys/kernel/hostname"), StandardCharsets.UTF_8).strip();
            if (!name.isEmpty()) {
                return name;
            }
        } catch (IOException | RuntimeException noProc) {
            // not Linux
        }
        try {
            return java.net.InetAddress.getLocalHost().getHostName();
        } catch (IOException unknown) {
            return "localhost";
        }
    }
}
