package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.model.Records;
import com.kelvora.raidctl.model.ShowText;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.RaidException;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl show}: the whole machine as an indented tree: subsystems,
 * controllers, and each controller's battery, logical drives, physical
 * drives and enclosures.
 */
@Command(name = "show",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Shows the whole machine as a tree: the RAID subsystems with their model and UI schema,"
                + " their controllers, and each controller's battery, logical drives (RAID level, size, status,"
                + " activity with progress, members), physical drives (model, size, use of their extents) and"
                + " enclosures.")
final class ShowCommand implements Callable<Integer> {

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        return show(Run.of(spec), script);
    }

    /** {@code raidctl show} alone: the tree, or the document under --json. */
    static int show(Run run) {
        return show(run, new Output.Script());
    }

    /**
     * Reads the machine once and prints it as the run asks: the tree (see
     * {@link ShowText}), one JSON document (see {@link Documents}), or a
     * record per controller, logical drive, physical drive and enclosure
     * (see {@link Records}). Parts that cannot be read are reported (in
     * place, in the document's errors, on standard error) and make the exit
     * status {@link ExitStatus#FAILURE}; a machine that cannot be read at all
     * is a failure, in the document its error.
     */
    static int show(Run run, Output.Script script) {
        PrintWriter out = run.out();
        Model.Machine machine;
        try {
            machine = Model.readMachine(run.session());
        } catch (BridgeFailure | RaidException e) {
            RuntimeException failure = e instanceof RaidException r
                    ? new BridgeFailure("cannot list the RAID subsystems", r.code()) : e;
            Map<String, Object> doc = Documents.document("show", Documents.machineError(failure));
            if (run.json()) {
                doc.put("controllers", List.of());
                out.println(Json.write(doc));
                return ExitStatus.FAILURE;
            }
            if (script.active()) {
                Records.script(out, run.err(), script.form(), List.of(), doc);
                return ExitStatus.FAILURE;
            }
            throw failure;
        }
        if (run.json()) {
            Map<String, Object> doc = Documents.machine(machine);
            if (!machine.complete()) {
                doc.put("error", Documents.error("controller", -1, "some of the information could not be read",
                        ExitStatus.FAILURE));
            }
            out.println(Json.write(doc));
            return machine.complete() ? 0 : ExitStatus.FAILURE;
        }
        if (script.active()) {
            Map<String, Object> doc = Documents.document("show", machine.complete() ? null
                    : Documents.error("controller", -1, "some of the information could not be read",
                            ExitStatus.FAILURE));
            Records.script(out, run.err(), script.form(), Records.records(machine), doc);
            return machine.complete() ? 0 : ExitStatus.FAILURE;
        }
        return DrivesCommand.finish(out, run.err(), ShowText.print(new Outline(out), machine));
    }
}
