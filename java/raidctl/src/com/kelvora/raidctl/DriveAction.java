package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.DriveReport;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.run.Run;
import java.util.Map;
import java.util.function.Consumer;
import java.util.function.Function;

import com.kelvora.raid.api.RaidPhysicalDrive;

import picocli.CommandLine.Model.CommandSpec;

/** What the drive commands share: running an action and showing the drive afterwards. */
final class DriveAction {
    private DriveAction() {
    }

    /** The physical drive of the typed API (its existence is checked beforehand). */
    static RaidPhysicalDrive drive(Run run, int controller, int drive) {
        return run.controller(controller).physicalDrive(drive);
    }

    /**
     * Runs a physical drive action, or throws naming {@code what} when the
     * library refuses it; a drive the controller does not have is a usage
     * error, found before the action.
     */
    static void run(CommandSpec spec, int controller, int drive, Consumer<RaidPhysicalDrive> action,
            String what) {
        Checks.physicalDrive(spec, controller, drive);
        RaidPhysicalDrive d = drive(Run.of(spec), controller, drive);
        Run.run("cannot " + what + " of physical drive " + drive + " on controller "
                + controller, () -> action.accept(d));
    }

    /**
     * Runs a physical drive action inside a session, then shows the one
     * part of the drive's report the action changes, as {@code label}
     * (with --json: puts the drive into the document).
     */
    static int runAndShow(Targets.PhysicalDrive target, Consumer<RaidPhysicalDrive> action, String what,
            String label, Function<DriveReport, String> part) {
        int controller = target.controller();
        int drive = target.drive();
        CommandSpec spec = target.mixee;
        run(spec, controller, drive, action, what);
        showPart(spec, controller, drive, label, part);
        return 0;
    }

    /** Puts the drive as read back into the document of a --json run. */
    static void document(Run run, int controller, int drive) {
        run.put("physical_drives", java.util.List.of(Changes.physicalDrive(run.controller(controller),
                drive)));
    }

    /** Reads the drive's report and prints one part of it, as {@code label}. */
    static void showPart(CommandSpec spec, int controller, int drive, String label,
            Function<DriveReport, String> part) {
        Run run = Run.of(spec);
        if (run.changes()) {
            document(run, controller, drive);
            return;
        }
        DriveReport report = report(run, controller, drive);
        headed(run, controller, drive).fields(2, Map.of(label, part.apply(report)));
        run.out().flush();
    }

    /** Prints the controller and drive headings; what follows about the drive goes at depth 2. */
    static Outline headed(Run run, int controller, int drive) {
        Outline outline = new Outline(run.out());
        outline.heading(0, "Controller " + controller);
        outline.heading(1, "Physical drive " + drive);
        return outline;
    }

    /** Reads a drive of a controller of the run's session, or throws when its information cannot be read. */
    static DriveReport report(Run run, int controller, int drive) {
        DriveReport report = DriveReport.read(run.controller(controller), drive);
        if (!report.readable()) {
            throw new BridgeFailure("cannot read physical drive " + drive + " of controller " + controller,
                    report.code());
        }
        return report;
    }

}
