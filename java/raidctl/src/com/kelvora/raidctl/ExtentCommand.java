package com.kelvora.raidctl;

import com.kelvora.raid.Extend;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl extent ACTION CONTROLLER DRIVE EXTENT}: splits, frees,
 * deletes, makes spare or adds to an array one extent of a physical drive,
 * then shows the drive's extents. Extents are named by their position in
 * the drive's listing ('raidctl drives').
 */
@Command(name = "extent",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Changes an extent of a physical drive, then shows the drive's extents.%n"
                + "EXTENT is the extent's position as 'raidctl drives' lists it.")
final class ExtentCommand {
    /** The logical drive number that makes a spare a global one. */
    static final String GLOBAL_SPARE = "65535";

    @Spec
    private CommandSpec spec;

    @Command(name = "split", mixinStandardHelpOptions = true,
            description = "Splits a free extent in two: the extent keeps its first SIZE, a new free extent"
                    + " takes the rest.")
    int split(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive,
            @Parameters(paramLabel = "EXTENT", description = "Extent position.") String extent,
            @Option(names = "--offset", required = true, paramLabel = "SIZE",
                    description = "Where to split, from the extent's start: a number and a unit (s for"
                            + " 512-byte sectors, B, kB, MB, GB, TB, KiB, MiB, GiB or TiB), rounded down to"
                            + " whole sectors.") String offset) {
        long sectors;
        try {
            sectors = Units.sectors(offset);
        } catch (IllegalArgumentException bad) {
            throw new ParameterException(command("split"), "--offset: " + bad.getMessage());
        }
        return run(controller, drive, extent, "extentSplit", "<offset value='" + sectors + "'/>", "split");
    }

    @Command(name = "free", mixinStandardHelpOptions = true, description = "Returns a spare extent to the free pool.")
    int free(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive,
            @Parameters(paramLabel = "EXTENT", description = "Extent position.") String extent) {
        return run(controller, drive, extent, "extentFree", "", "free");
    }

    @Command(name = "delete", mixinStandardHelpOptions = true,
            description = "Deletes a free extent; the free extent next to it takes over its space.")
    int delete(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive,
            @Parameters(paramLabel = "EXTENT", description = "Extent position.") String extent) {
        return run(controller, drive, extent, "extentDelete", "", "delete");
    }

    @Command(name = "spare", mixinStandardHelpOptions = true,
            description = "Makes an extent a spare: a dedicated spare of a logical drive, or a global spare.")
    int spare(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive,
            @Parameters(paramLabel = "EXTENT", description = "Extent position.") String extent,
            @Option(names = "--logical-drive", required = true, paramLabel = "NUMBER|global",
                    description = "The logical drive the spare is dedicated to, or 'global'.") String logicalDrive) {
        String number = "global".equalsIgnoreCase(logicalDrive) ? GLOBAL_SPARE : logicalDrive("spare", logicalDrive);
        return run(controller, drive, extent, "extentSpare", "<logicalDrive value='" + number + "'/>", "make spare");
    }

    @Command(name = "add-to-array", mixinStandardHelpOptions = true,
            description = "Adds a free extent to the array of a logical drive.")
    int addToArray(@Parameters(paramLabel = "CONTROLLER", description = "Controller index.") String controller,
            @Parameters(paramLabel = "DRIVE", description = "Physical drive number.") String drive,
            @Parameters(paramLabel = "EXTENT", description = "Extent position.") String extent,
            @Option(names = "--logical-drive", required = true, paramLabel = "NUMBER",
                    description = "The logical drive whose array takes the extent.") String logicalDrive) {
        return run(controller, drive, extent, "extentAddToArray",
                "<logicalDrive value='" + logicalDrive("add-to-array", logicalDrive) + "'/>", "add to an array");
    }

    /** The command line of one of the actions, for usage errors. */
    private CommandLine command(String action) {
        return spec.commandLine().getSubcommands().get(action);
    }

    private String logicalDrive(String action, String text) {
        try {
            int number = Integer.parseInt(text.trim());
            if (number >= 0 && number < 65535) {
                return Integer.toString(number);
            }
        } catch (NumberFormatException notANumber) {
            // reported below
        }
        throw new ParameterException(command(action), "--logical-drive: '" + text + "' is not a logical drive number");
    }

    private int run(String controller, String drive, String extent, String action, String parameters, String what) {
        DriveAction.inSession(() -> {
            Checks.extent(spec, controller, drive, extent);
            BridgeFailure.check("cannot " + what + " extent " + Ids.show(extent) + " of physical drive "
                    + Ids.show(drive) + " on controller " + Ids.show(controller),
                    Extend.apiAction("", controller, drive, extent, action, parameters));
            DriveReport report = DriveReport.require(controller, drive);
            report.printExtents(DriveAction.headed(spec, controller, drive), 2);
            spec.commandLine().getOut().flush();
        });
        return 0;
    }
}
