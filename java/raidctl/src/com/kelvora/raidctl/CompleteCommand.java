package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;

import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidLogicalDrive;
import com.kelvora.raid.api.RaidPhysicalDrive;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl __ids KIND [-c C]}: the numbers of this machine's
 * controllers, or of one controller's logical or physical drives, one a
 * line, for the shell completion to offer. Only numbers are printed (the
 * completion passes on nothing else); nothing at all, with exit status 1,
 * when the machine cannot be read.
 */
@Command(name = "__ids", hidden = true,
        description = "For the shell completion: the numbers of the controllers, or of a controller's logical or"
                + " physical drives, one a line.")
final class CompleteCommand implements Callable<Integer> {
    /** The kinds it lists. */
    static final List<String> KINDS = List.of("controllers", "logical-drives", "physical-drives");

    @Spec
    private CommandSpec spec;

    @Parameters(index = "0", paramLabel = "KIND", description = "controllers, logical-drives or physical-drives")
    private String kind;

    @Option(names = {"-c", "--controller"}, paramLabel = "INDEX", description = "The controller of the drives.")
    private Ids.Controller controller;

    @Override
    public Integer call() {
        Run run = Run.of(spec);
        List<Integer> ids = new ArrayList<>();
        try {
            if (kind.equals("controllers")) {
                run.controllers().forEach(c -> ids.add(c.index()));
            } else if (controller != null && KINDS.contains(kind)) {
                RaidController c = run.find(controller.index());
                if (c == null) {
                    return ExitStatus.FAILURE;
                }
                if (kind.equals("logical-drives")) {
                    c.logicalDrives().stream().map(RaidLogicalDrive::number).forEach(ids::add);
                } else {
                    c.physicalDrives().stream().map(RaidPhysicalDrive::number).forEach(ids::add);
                }
            } else {
                return ExitStatus.USAGE;
            }
        } catch (BridgeFailure | RaidException unreadable) {
            return ExitStatus.FAILURE;
        }
        PrintWriter out = run.out();
        ids.stream().sorted().forEach(out::println);
        out.flush();
        return 0;
    }
}
