package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.model.Records;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.render.Visible;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.ArrayHealth;
import com.kelvora.raid.api.DriveHealth;
import com.kelvora.raid.api.Finding;
import com.kelvora.raid.api.Health;
import com.kelvora.raid.api.HealthSeverity;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSystem;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl status}: the machine's health in a summary line, one line
 * per array with its members, then what is wrong, one line each; an exit
 * status a script can act on, and a mode for monitoring plugins.
 */
@Command(name = "status",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = {
                "The machine's health: a summary line (e.g. 'WARNING: 1 degraded, 1 drive failed; 2 arrays, 8 drives"
                        + " on 1 controller'), one line per logical drive (e.g. 'controller 0 logical drive 1 \"Data\""
                        + " RAID 5 3.63 TiB degraded [U_U] drives 2 3(F) 4': controller and number, name, RAID level,"
                        + " size, state (optimal, degraded, rebuilding, offline, unknown), its members as [U_] (U"
                        + " serving, R being rebuilt, _ failed or missing, ? could not be read) with their drive"
                        + " numbers (F failed, M missing, R being rebuilt, ? could not be read), the running operation"
                        + " with its progress), then each finding with its severity and its reason, the worst first.",
                "Exit status, a bit mask: 0 healthy; 1 degraded (redundancy reduced, a drive failed, no spare left"
                        + " where one was configured, a sensor out of its limits); 2 an array offline or failed; 4"
                        + " something could not be read. Several may be set: 5 is degraded and something unreadable,"
                        + " 6 an array offline beside something unreadable. With --nagios: 0 OK, 1 WARNING,"
                        + " 2 CRITICAL, 3 UNKNOWN."},
        exitCodeListHeading = "Exit status (bits, added up):%n",
        exitCodeList = {
                "0:healthy: nothing at risk, everything read",
                "1:degraded: redundancy reduced, a drive failed, no spare left, a sensor out of its limits",
                "2:an array offline or failed",
                "4:something could not be read"})
final class StatusCommand implements Callable<Integer> {
    /** Exit status when nothing is at risk and everything could be read. */
    static final int HEALTHY = 0;
    /** Exit bit when redundancy is reduced, a drive failed or no spare is left. */
    static final int DEGRADED = 1;
    /** Exit bit when an array is offline. */
    static final int OFFLINE = 2;
    /** Exit bit when something could not be read. */
    static final int UNREADABLE = 4;
    /** The monitoring plugins' exit status for a check that could not be made. */
    static final int PLUGIN_UNKNOWN = 3;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @picocli.CommandLine.Mixin
    private Targets.Controllers controllers = new Targets.Controllers();

    @Option(names = {"-q", "--quiet"}, description = "Print only what is wrong, one finding a line (nothing when"
            + " the machine is healthy): for cron, which mails only what is printed.")
    private boolean quiet;

    @Option(names = {"--nagios", "--check"}, description = "Print as a monitoring plugin: one line 'RAID"
            + " CRITICAL - 1 array offline, 1 degraded | arrays=6 optimal=4 degraded=1 ...' with performance"
            + " data, then the findings; exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.")
    private boolean nagios;

    @Override
    public Integer call() {
        CommandLine cli = spec.commandLine();
        return status(Run.of(spec), script, controllers.named(), quiet, nagios, cli);
    }

    /** {@code raidctl status} alone. */
    static int status(Run run, Output.Script script) {
        return status(run, script, List.of(), false, false, null);
    }

    private static int status(Run run, Output.Script script, List<Integer> wanted,
            boolean quiet, boolean nagios, CommandLine cli) {
        PrintWriter out = run.out();
        PrintWriter err = run.err();
        Model.Machine machine;
        try {
            machine = Model.read(chosen(run.session(), wanted, cli));
        } catch (BridgeFailure | RaidException | IllegalStateException e) {
            int code = e instanceof RaidException r ? r.code() : e instanceof BridgeFailure b ? b.code() : -1;
            if (nagios) {
                out.println("RAID UNKNOWN - the machine could not be read: " + Visible.text(e.getMessage()));
                return PLUGIN_UNKNOWN;
            }
            if (run.json()) {
                out.println(Json.write(Documents.document("status",
                        Documents.error("machine", code, e.getMessage(), UNREADABLE))));
            } else if (script.active()) {
                Records.script(out, err, script.form(), List.of(), Documents.document("status",
                        Documents.error("machine", code, e.getMessage(), UNREADABLE)));
            } else {
                err.println("raidctl: the machine could not be read: " + Visible.text(e.getMessage()));
            }
            return UNREADABLE;
        }
        Health health = machine.health();
        int exit = health.exitStatus();
        if (nagios) {
            plugin(out, health);
            return health.severity().pluginStatus();
        }
        List<Object> arrays = new ArrayList<>();
        List<Map<String, Object>> errors = new ArrayList<>();
        List<String> lines = new ArrayList<>();
        for (Model.ControllerData c : machine.controllers()) {
            errors.addAll(Documents.errors(c));
            for (Model.ArrayData a : c.arrays()) {
                Map<String, Object> m = new LinkedHashMap<>();
                m.put("controller", c.index());
                m.putAll(Documents.array(a));
                m.put("health", healthWord(a.health()));
                m.put("state", a.health().state().word());
                m.put("redundancy_left", a.health().redundancyLeft().isPresent()
                        ? a.health().redundancyLeft().getAsInt() : null);
                m.put("spares", a.health().spares());
                arrays.add(m);
                lines.add(line(c.index(), a));
            }
        }
        if (run.json()) {
            Map<String, Object> doc = Documents.document("status", errors.isEmpty() ? null
                    : Documents.error("controller", errors.get(0).get("code") instanceof Integer i ? i : -1,
                            "some of the machine could not be read", exit));
            doc.put("exit_status", exit);
            doc.put("arrays", arrays);
            doc.put("read_errors", errors);
            doc.put("severity", health.severity().word());
            doc.put("summary", health.summary());
            doc.put("findings", findings(health));
            doc.put("drive_health", drives(health));
            out.println(Json.write(doc));
            return exit;
        }
        if (script.active()) {
            script.print(out, arrays.stream().map(Records::steadyRecord).toList());
            for (Finding f : health.findings()) {
                err.println("raidctl: " + f.severity().word() + ": " + Visible.text(f.reason()));
            }
            return exit;
        }
        if (!quiet) {
            out.println(summary(health) + simulated());
            if (lines.isEmpty()) {
                out.println("No logical drives.");
            }
            lines.forEach(l -> out.println(l));
        }
        for (Finding f : health.findings()) {
            // A reason carries the machine's texts (array names, the library's messages).
            out.println(f.severity().word() + ": " + Visible.text(f.reason()));
        }
        return exit;
    }

    private static List<RaidController> chosen(RaidSystem raid, List<Integer> wanted, CommandLine cli) {
        List<RaidController> all = new ArrayList<>(raid.controllers());
        if (wanted.isEmpty()) {
            return all;
        }
        List<RaidController> out = new ArrayList<>();
        for (int index : wanted) {
            RaidController c = all.stream().filter(x -> x.index() == index).findFirst().orElse(null);
            if (c == null) {
                throw new CommandLine.ParameterException(cli, "no controller " + index + " on this machine");
            }
            out.add(c);
        }
        return out;
    }

    /** The array's health as status documents of format 1 word it: healthy, degraded, offline or unknown. */
    static String healthWord(ArrayHealth a) {
        switch (a.state()) {
            case OPTIMAL:
                return "healthy";
            case OFFLINE:
                return "offline";
            case UNKNOWN:
                return "unknown";
            default:
                return "degraded";
        }
    }

    /** The summary line, e.g. {@code WARNING: 1 degraded, 1 drive failed; 2 arrays, 8 drives on 1 controller}. */
    static String summary(Health h) {
        int controllers = h.controllers().size();
        return h.severity().name() + ": " + h.summary() + "; " + plural(h.arrays().size(), "array") + ", "
                + plural(h.drives().size(), "drive") + " on " + plural(controllers, "controller");
    }

    /** What the summary line adds when the machine is the simulated one: no controller is real. */
    static final String SIMULATED = " (a SIMULATED machine, no real controllers)";

    private static String simulated() {
        try {
            return com.kelvora.raid.Host.simulatorVersion() != null ? SIMULATED : "";
        } catch (LinkageError bridgeWithoutIt) {
            return "";
        }
    }

    private static String plural(long n, String word) {
        return n + " " + word + (n == 1 ? "" : "s");
    }

    /**
     * The monitoring plugin's output: the status line with performance data,
     * then the findings as its long text.
     */
    static void plugin(PrintWriter out, Health h) {
        long optimal = h.arrays(ArrayHealth.State.OPTIMAL).size();
        long degraded = h.arrays(ArrayHealth.State.DEGRADED).size();
        long rebuilding = h.arrays(ArrayHealth.State.REBUILDING).size();
        long offline = h.arrays(ArrayHealth.State.OFFLINE).size();
        long failed = h.drives().stream().filter(d -> d.state() == DriveHealth.State.FAILED).count();
        long spares = h.drives().stream().filter(d -> d.state() == DriveHealth.State.GLOBAL_SPARE
                || d.state() == DriveHealth.State.DEDICATED_SPARE).count();
        long unreadable = h.findings().stream().filter(f -> f.severity() == HealthSeverity.UNKNOWN).count();
        String words = h.healthy() ? plural(optimal, "array") + " optimal" : h.summary();
        out.println("RAID " + h.severity().name() + " - " + words.replace('|', '/')
                + " | arrays=" + h.arrays().size() + " optimal=" + optimal + " degraded=" + degraded
                + " rebuilding=" + rebuilding + " offline=" + offline + " drives=" + h.drives().size()
                + " failed_drives=" + failed + " spares=" + spares + " unreadable=" + unreadable);
        for (Finding f : h.findings()) {
            out.println(f.severity().word() + ": " + Visible.text(f.reason()).replace('|', '/'));
        }
    }

    /** The findings as the status document lists them. */
    static List<Object> findings(Health h) {
        List<Object> out = new ArrayList<>();
        for (Finding f : h.findings()) {
            Map<String, Object> m = new LinkedHashMap<>();
            m.put("severity", f.severity().word());
            m.put("kind", f.kind().word());
            m.put("controller", f.controller() < 0 ? null : f.controller());
            m.put("subject", f.subject().word());
            m.put("number", f.number() < 0 ? null : f.number());
            m.put("part", f.part().isEmpty() ? null : f.part());
            m.put("key", f.key());
            m.put("reason", f.reason());
            out.add(m);
        }
        return out;
    }

    /** Every physical drive with its state, as the status document lists them. */
    static List<Object> drives(Health h) {
        List<Object> out = new ArrayList<>();
        for (DriveHealth d : h.drives()) {
            Map<String, Object> m = new LinkedHashMap<>();
            m.put("controller", d.controller());
            m.put("number", d.number());
            m.put("state", d.state().word());
            m.put("arrays", d.arrays());
            m.put("smart", d.smart().word());
            out.add(m);
        }
        return out;
    }

    /**
     * The array's line, e.g. {@code controller 1 logical drive 1 "Mirror" RAID 1 465.76 GiB rebuilding [UR]
     * drives 6 7(R) rebuild 42% running}.
     */
    static String line(int controller, Model.ArrayData a) {
        StringBuilder marks = new StringBuilder("[");
        StringBuilder drives = new StringBuilder();
        for (MemberHealth m : a.members()) {
            switch (m.state()) {
                case SERVING:
                    marks.append('U');
                    drives.append(' ').append(m.drive());
                    break;
                case REBUILD_TARGET:
                    marks.append('R');
                    drives.append(' ').append(m.drive()).append("(R)");
                    break;
                case FAILED:
                    marks.append('_');
                    drives.append(' ').append(m.drive()).append("(F)");
                    break;
                case UNREADABLE:
                    marks.append('?');
                    drives.append(' ').append(m.drive()).append("(?)");
                    break;
                default:
                    marks.append('_');
                    drives.append(' ').append(m.drive()).append("(M)");
                    break;
            }
        }
        marks.append(']');
        StringBuilder line = new StringBuilder();
        line.append("controller ").append(controller).append(" logical drive ").append(a.info().number())
                .append(" \"").append(Visible.text(a.info().name())).append("\" ")
                .append(a.info().raidLevel().map(l -> "RAID " + l.userName())
                        .orElse("RAID level code " + a.info().raidLevelCode()))
                .append(" ").append(Units.humanSize(Long.toUnsignedString(a.info().sizeBytes())))
                .append(' ').append(Visible.paint(a.health() == null ? Documents.word(a.info().status())
                        : a.health().state().word()))
                .append(' ').append(marks).append(" drives").append(drives);
        Map<String, Object> activity = Documents.activity(a);
        if (activity != null) {
            line.append(' ').append(String.valueOf(activity.get("kind")).replace('_', ' '));
            Object percent = activity.get("percent");
            line.append(' ').append(percent == null ? "?" : percent).append('%');
            line.append(' ').append(activity.get("state"));
        }
        return line.toString();
    }
}
