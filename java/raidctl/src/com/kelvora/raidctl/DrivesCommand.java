package com.kelvora.raidctl;

import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.DriveReport;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;

import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl drives [CONTROLLER [DRIVE]]}: every physical drive of the
 * machine, of one controller, or one drive, with its identity, size,
 * location, features, media patrol, identify indicator, extents and
 * bad-sector log.
 */
@Command(name = "drives",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Shows the physical drives: model, serial number, firmware, size, port, enclosure and slot,"
                + " features, media patrol, identify indicator, extents and bad sectors.")
final class DrivesCommand implements Callable<Integer> {
    @picocli.CommandLine.Mixin
    private Targets.PhysicalDrive target;

    private Ids.Controller controller;

    private Ids.PhysicalDrive drive;

    @Spec
    private CommandSpec spec;

    @picocli.CommandLine.Mixin
    private Output.Script script = new Output.Script();

    @Override
    public Integer call() {
        controller = target.controllerOrNull();
        drive = target.driveOrNull();
        if (drive != null && controller == null) {
            throw new picocli.CommandLine.ParameterException(spec.commandLine(), "name the drive's controller with -c");
        }
        Run run = Run.of(spec);
        PrintWriter out = run.out();
        if (run.json() || script.active()) {
            Listing.Fill fill = (doc, read) -> {
                        doc.put("physical_drives", Listing.placed(read, c -> c.drives().stream()
                                .filter(d -> drive == null || d.number() == drive.number())
                                .map(Documents::physicalDrive).toList()));
                        boolean found = drive == null || !((List<?>) doc.get("physical_drives")).isEmpty();
                        return found ? null : Documents.error("physical drive " + drive, -1,
                                "no physical drive " + drive + " on controller " + controller, ExitStatus.USAGE);
                    };
            List<Integer> indexes = controller == null ? List.of() : List.of(controller.index());
            return script.active()
                    ? Listing.print(run, "drives", indexes, script, "physical_drives", fill)
                    : Listing.print(run, "drives", indexes, fill);
        }
        Outline outline = new Outline(out);
        boolean complete = true;
        for (RaidController c : run.controllers(spec.commandLine(),
                controller == null ? List.of() : List.of(controller.index()))) {
            outline.heading(0, "Controller " + c.index());
            List<Integer> drives = new ArrayList<>();
            if (drive != null) {
                drives.add(drive.number());
            } else {
                try {
                    c.physicalDrives().forEach(d -> drives.add(d.number()));
                } catch (RaidException e) {
                    outline.heading(1, DriveReport.unreadable("Physical drives", e.code()));
                    complete = false;
                    continue;
                }
                drives.sort(null);
                if (drives.isEmpty()) {
                    outline.heading(1, "Physical drives: none");
                }
            }
            for (int d : drives) {
                DriveReport report = DriveReport.read(c, d);
                if (!report.readable()) {
                    outline.heading(1, DriveReport.unreadable("Physical drive " + d, report.code()));
                } else {
                    report.print(outline, 1, d);
                }
                complete &= report.code() == ResultCode.SUCCESS;
            }
        }
        return finish(run, complete);
    }

    /** The exit status of a report: 0, or {@link ExitStatus#FAILURE} with a note when parts were unreadable. */
    static int finish(Run run, boolean complete) {
        return finish(run.out(), run.err(), complete);
    }

    /** {@link #finish(Run, boolean)} for a report written to {@code out} and {@code err}. */
    static int finish(PrintWriter out, PrintWriter err, boolean complete) {
        out.flush();
        if (complete) {
            return 0;
        }
        err.println("raidctl: some of the information could not be read (see above)");
        err.flush();
        return ExitStatus.FAILURE;
    }
}
