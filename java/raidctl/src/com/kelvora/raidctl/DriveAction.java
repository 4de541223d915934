package com.kelvora.raidctl;

import java.util.Map;
import java.util.function.Function;

import com.kelvora.raid.PhysicalDrive;

import picocli.CommandLine.Model.CommandSpec;

/** What the drive commands share: running an action and showing the drive afterwards. */
final class DriveAction {
    private DriveAction() {
    }

    /** Runs {@code body} inside a library session. */
    @SuppressWarnings("try")  // the session is only opened and closed around the body
    static void inSession(Runnable body) {
        try (Session session = Session.open()) {
            body.run();
        }
    }

    /**
     * Runs a physical drive action, or throws naming {@code what} when the
     * bridge refuses it; a drive the controller does not have is a usage
     * error, found before the action.
     */
    static void run(CommandSpec spec, String controller, String drive, String action, String what) {
        Checks.physicalDrive(spec, controller, drive);
        BridgeFailure.check("cannot " + what + " of physical drive " + Ids.show(drive) + " on controller "
                + Ids.show(controller), PhysicalDrive.apiAction("", controller, drive, action, ""));
    }

    /**
     * Runs a physical drive action inside a session, then shows the one
     * part of the drive's report the action changes, as {@code label}.
     */
    static int runAndShow(Targets.PhysicalDrive target, String action, String what, String label,
            Function<DriveReport, String> part) {
        String controller = target.controller();
        String drive = target.drive();
        CommandSpec spec = target.mixee;
        inSession(() -> {
            run(spec, controller, drive, action, what);
            showPart(spec, controller, drive, label, part);
        });
        return 0;
    }

    /** Reads the drive's report and prints one part of it, as {@code label}. */
    static void showPart(CommandSpec spec, String controller, String drive, String label,
            Function<DriveReport, String> part) {
        DriveReport report = DriveReport.require(controller, drive);
        show(spec, controller, drive, Map.of(label, part.apply(report)));
    }

    /** Prints the drive's heading and the given fields of it. */
    static void show(CommandSpec spec, String controller, String drive, Map<String, String> fields) {
        headed(spec, controller, drive).fields(2, fields);
        spec.commandLine().getOut().flush();
    }

    /** Prints the controller and drive headings; what follows about the drive goes at depth 2. */
    static Outline headed(CommandSpec spec, String controller, String drive) {
        Outline outline = new Outline(spec.commandLine().getOut());
        outline.heading(0, "Controller " + Ids.show(controller));
        outline.heading(1, "Physical drive " + Ids.show(drive));
        return outline;
    }
}
