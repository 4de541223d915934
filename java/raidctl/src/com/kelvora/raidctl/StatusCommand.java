package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.LogicalDriveStatus;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSystem;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl status}: one line per array with its members' health, and
 * an exit status a script can act on.
 */
@Command(name = "status",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = {
                "One line per logical drive, e.g. 'controller 0 logical drive 1 \"Data\" RAID 5 3.63 TiB online [UUU]"
                        + " drives 2 3 4': controller and number, name, RAID level, size, state, its members"
                        + " as [U_] (U serving, R being rebuilt, _ failed or missing) with their drive numbers"
                        + " (F failed, M missing, R being rebuilt), and the running operation with its progress.",
                "Exit status: 0 every array online, 1 an array degraded (critical, or a member failed),"
                        + " 2 an array offline, 4 the machine could not be read."},
        exitCodeListHeading = "Exit status:%n",
        exitCodeList = {
                "0:every array online",
                "1:an array degraded",
                "2:an array offline",
                "4:the machine could not be read"})
final class StatusCommand implements Callable<Integer> {
    /** Exit status when every array serves with all its members. */
    static final int HEALTHY = 0;
    /** Exit status when an array has lost redundancy. */
    static final int DEGRADED = 1;
    /** Exit status when an array is offline. */
    static final int OFFLINE = 2;
    /** Exit status when the machine could not be read. */
    static final int UNREADABLE = 4;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        return status(spec.commandLine().getOut(), spec.commandLine().getErr(), script);
    }

    /** Prints the status lines (or the JSON document, or the script listing) and returns the exit status. */
    static int status(PrintWriter out, PrintWriter err, Output.Script script) {
        Data.Machine machine;
        try (RaidSystem raid = RaidSystem.open()) {
            machine = Data.read(raid);
        } catch (RaidException | LinkageError e) {
            int code = e instanceof RaidException r ? r.code() : -1;
            if (Output.json()) {
                out.println(Json.write(Data.document("status",
                        Data.error("machine", code, e.getMessage(), UNREADABLE))));
            } else if (script.active()) {
                Data.script(out, err, script, List.of(), Data.document("status",
                        Data.error("machine", code, e.getMessage(), UNREADABLE)));
            } else {
                err.println("raidctl: the machine could not be read: " + e.getMessage());
            }
            return UNREADABLE;
        }
        int exit = HEALTHY;
        List<Object> arrays = new ArrayList<>();
        List<Map<String, Object>> errors = new ArrayList<>();
        List<String> lines = new ArrayList<>();
        for (Data.ControllerData c : machine.controllers()) {
            errors.addAll(c.errors());
            if (!c.errors().isEmpty()) {
                exit = Math.max(exit, UNREADABLE);
            }
            for (Data.ArrayData a : c.arrays()) {
                int health = health(a);
                exit = Math.max(exit, health);
                Map<String, Object> m = new java.util.LinkedHashMap<>();
                m.put("controller", c.handle().index());
                m.putAll(Data.array(a));
                m.put("health", health == HEALTHY ? "healthy" : health == DEGRADED ? "degraded" : "offline");
                arrays.add(m);
                lines.add(line(c.handle().index(), a));
            }
        }
        if (Output.json()) {
            Map<String, Object> doc = Data.document("status", errors.isEmpty() ? null
                    : Data.error("controller", errors.get(0).get("code") instanceof Integer i ? i : -1,
                            "some of the machine could not be read", exit));
            doc.put("exit_status", exit);
            doc.put("arrays", arrays);
            doc.put("read_errors", errors);
            out.println(Json.write(doc));
            return exit;
        }
        if (script.active()) {
            script.print(out, arrays.stream().map(Data::steadyRecord).toList());
            for (Map<String, Object> e : errors) {
                err.println("raidctl: " + e.get("message"));
            }
            return exit;
        }
        if (lines.isEmpty()) {
            out.println("No logical drives.");
        }
        lines.forEach(out::println);
        for (Map<String, Object> e : errors) {
            err.println("raidctl: " + e.get("message"));
        }
        return exit;
    }

    /** The exit status one array asks for. */
    static int health(Data.ArrayData a) {
        if (a.info().status() == LogicalDriveStatus.OFFLINE) {
            return OFFLINE;
        }
        return Data.degraded(a) ? DEGRADED : HEALTHY;
    }

    /**
     * The array's line, e.g. {@code controller 1 logical drive 1 "Mirror" RAID 1 465.76 GiB critical [UR]
     * drives 6 7(R) rebuild 42% running}.
     */
    static String line(int controller, Data.ArrayData a) {
        StringBuilder marks = new StringBuilder("[");
        StringBuilder drives = new StringBuilder();
        for (Data.Member m : a.members()) {
            switch (m.state()) {
                case ONLINE:
                    marks.append('U');
                    drives.append(' ').append(m.drive());
                    break;
                case REBUILDING:
                    marks.append('R');
                    drives.append(' ').append(m.drive()).append("(R)");
                    break;
                case FAILED:
                    marks.append('_');
                    drives.append(' ').append(m.drive()).append("(F)");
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
                .append(" ").append(LogicalDrives.humanSize(Long.toUnsignedString(a.info().sizeBytes())))
                .append(' ').append(Visible.paint(Data.word(a.info().status())))
                .append(' ').append(marks).append(" drives").append(drives);
        Map<String, Object> activity = Data.activity(a);
        if (activity != null) {
            line.append(' ').append(String.valueOf(activity.get("kind")).replace('_', ' '));
            Object percent = activity.get("percent");
            line.append(' ').append(percent == null ? "?" : percent).append('%');
            line.append(' ').append(activity.get("state"));
        }
        return line.toString();
    }
}
