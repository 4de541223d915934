package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.Collection;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;

import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.ParseResult;

/**
 * What the change commands share: their {@code --json} document, and the
 * objects they changed as read back for it. With {@code --json} a change command prints one document on
 * stdout, as the read commands do: on success with what it changed as read
 * back afterwards, on a refusal (exit 2) or a failure (exit 1) with the
 * error; its text output is not printed.
 */
final class Changes {
    /** Marks a change command (or the class of a change command's subcommand methods). */
    interface Command {
    }

    private Changes() {
    }

    /** Whether {@code cli} runs a change command. */
    static boolean isChange(CommandLine cli) {
        Object command = cli.getCommand();
        if (command instanceof Method && cli.getParent() != null) {
            command = cli.getParent().getCommand();
        }
        return command instanceof Command;
    }

    /** The command as the documents name it: "create", "ld create", "extent split" ... */
    static String name(CommandSpec spec) {
        String name = spec.qualifiedName();
        String root = spec.root().name() + " ";
        return name.startsWith(root) ? name.substring(root.length()) : name;
    }

    /**
     * Runs a change command with {@code --json}: prints its document and
     * answers its exit status.
     */
    static int execute(Run run, ParseResult parsed, CommandLine last) {
        CommandLine root = parsed.commandSpec().commandLine();
        PrintWriter out = root.getOut();
        Map<String, Object> doc = Documents.document(name(last.getCommandSpec()), null);
        run.document(doc);
        int status;
        root.setOut(run.out());
        try {
            status = new CommandLine.RunLast().execute(parsed);
        } catch (ParameterException refused) {
            root.getErr().println("raidctl: " + UsageErrors.message(refused));
            root.getErr().flush();
            status = refuse(doc, refused);
        } catch (CommandLine.ExecutionException failed) {
            Throwable cause = failed.getCause();
            int code;
            if (cause instanceof BridgeFailure bridge) {
                code = bridge.code();
            } else if (cause instanceof RaidException raidFailure) {
                code = raidFailure.code();
            } else {
                throw failed;
            }
            status = ExitStatus.FAILURE;
            doc.put("error", Documents.error(name(last.getCommandSpec()), code, cause.getMessage(), status));
        } finally {
            run.document(null);
            root.setOut(out);
        }
        out.println(Json.write(doc));
        out.flush();
        return status;
    }

    private static int refuse(Map<String, Object> doc, ParameterException refused) {
        doc.put("error", UsageErrors.document(refused).get("error"));
        return ExitStatus.USAGE;
    }

    /** The logical drives of these numbers as the listings show them, with their controller. */
    static List<Object> logicalDrives(RaidController c, Collection<Integer> numbers) {
        return Listing.placed(List.of(Model.read(c)), d -> d.arrays().stream()
                .filter(a -> numbers.contains(a.info().number())).map(Documents::array).toList());
    }

    /**
     * A physical drive as the listings show it, with its controller, and the
     * switches, media patrol and identify indicator the drive commands change.
     */
    static Map<String, Object> physicalDrive(RaidController c, int drive) {
        PhysicalDriveInfo d = Run.call("cannot read physical drive " + drive + " on controller " + c.index(),
                () -> c.physicalDrive(drive).info());
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("controller", c.index());
        m.putAll(Documents.physicalDrive(d));
        Map<String, Object> features = new LinkedHashMap<>();
        features.put("write_cache", d.writeCache().supported() ? d.writeCache().enabled() : null);
        features.put("smart", d.smart().supported() ? d.smart().enabled() : null);
        features.put("ncq", d.ncq().supported() ? d.ncq().enabled() : null);
        features.put("tcq", d.tcq().supported() ? d.tcq().enabled() : null);
        features.put("transfer_3g",
                d.threeGigabitTransfer().supported() ? d.threeGigabitTransfer().enabled() : null);
        m.put("features", features);
        Map<String, Object> patrol = new LinkedHashMap<>();
        patrol.put("state_code", d.patrol().state() == com.kelvora.raid.api.PatrolState.UNKNOWN ? 0
                : d.patrol().stateCode());
        patrol.put("progress", d.patrol().progress());
        patrol.put("loops", d.patrol().loops());
        patrol.put("errors", d.patrol().errors());
        m.put("media_patrol", patrol);
        m.put("identify", d.identifyState() != 0);
        return m;
    }

    /** The controller's settings as read back, with its ports' switches. */
    static void controllerSettings(Run run, RaidController c) {
        ControllerInfo info = Run.call("the settings of controller " + c.index() + " were changed but cannot be read back",
                c::info);
        run.put("controller", c.index());
        run.put("settings", Documents.settings(info));
        List<Object> ports = new ArrayList<>();
        for (int p = 0; p < info.ports().alpe().size() && p < info.ports().hotPlug().size(); p++) {
            Map<String, Object> port = new LinkedHashMap<>();
            port.put("port", p);
            port.put("alpe", info.ports().alpe().get(p));
            port.put("hot_plug", info.ports().hotPlug().get(p));
            ports.add(port);
        }
        run.put("ports", ports);
    }
}
