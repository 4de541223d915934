package com.kelvora.raidctl;

import java.util.Map;
import java.util.function.Consumer;
import java.util.function.Function;

import com.kelvora.raid.api.RaidPhysicalDrive;

import picocli.CommandLine.Model.CommandSpec;

/** What the drive commands share: running an action and showing the drive afterwards. */
final class DriveAction {
    private DriveAction() {
    }

    /** Runs {@code body} inside a library session. */
    static void inSession(Runnable body) {
        Changes.inSession(body);
    }

    /** The physical drive of the typed API (its existence is checked beforehand). */
    static RaidPhysicalDrive drive(String controller, String drive) {
        return Changes.controller(controller).physicalDrive(Integer.parseInt(drive.trim()));
    }

    /**
     * Runs a physical drive action, or throws naming {@code what} when the
     * library refuses it; a drive the controller does not have is a usage
     * error, found before the action.
     */
    static void run(CommandSpec spec, String controller, String drive, Consumer<RaidPhysicalDrive> action,
            String what) {
        Checks.physicalDrive(spec, controller, drive);
        RaidPhysicalDrive d = drive(controller, drive);
        Changes.run("cannot " + what + " of physical drive " + Ids.show(drive) + " on controller "
                + Ids.show(controller), () -> action.accept(d));
    }

    /**
     * Runs a physical drive action inside a session, then shows the one
     * part of the drive's report the action changes, as {@code label}
     * (with --json: puts the drive into the document).
     */
    static int runAndShow(Targets.PhysicalDrive target, Consumer<RaidPhysicalDrive> action, String what,
            String label, Function<DriveReport, String> part) {
        String controller = target.controller();
        String drive = target.drive();
        CommandSpec spec = target.mixee;
        inSession(() -> {
            run(spec, controller, drive, action, what);
            showPart(spec, controller, drive, label, part);
        });
        return 0;
    }

    /** Puts the drive as read back into the document of a --json run. */
    static void document(String controller, String drive) {
        Changes.put("physical_drives", java.util.List.of(Changes.physicalDrive(Changes.controller(controller),
                Integer.parseInt(drive.trim()))));
    }

    /** Reads the drive's report and prints one part of it, as {@code label}. */
    static void showPart(CommandSpec spec, String controller, String drive, String label,
            Function<DriveReport, String> part) {
        if (Changes.json()) {
            document(controller, drive);
            return;
        }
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
