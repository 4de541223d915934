package com.kelvora.raidctl;

import java.util.Map;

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

    /** Prints the drive's heading and the given fields of it. */
    static void show(CommandSpec spec, String controller, String drive, Map<String, String> fields) {
        Outline outline = new Outline(spec.commandLine().getOut());
        outline.heading(0, "Controller " + Ids.show(controller));
        outline.heading(1, "Physical drive " + Ids.show(drive));
        outline.fields(2, fields);
        spec.commandLine().getOut().flush();
    }
}
