package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.DriveReport;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.run.Run;
import java.util.function.Consumer;

import com.kelvora.raid.api.ExtentInfo;
import com.kelvora.raid.api.ExtentUse;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidExtent;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl extent ACTION -c C -p D -e E} (or {@code C D E}): splits,
 * frees, deletes, makes spare or adds to an array one extent of a physical
 * drive, then shows the drive's extents. Extents are named by their
 * position in the drive's listing ('raidctl drives').
 */
@Command(name = "extent",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Changes an extent of a physical drive, then shows the drive's extents.%n"
                + "The extent is named by -c, -p and -e (or CONTROLLER DRIVE EXTENT); its position is the one"
                + " 'raidctl drives' lists.")
final class ExtentCommand implements Changes.Command {
    @Spec
    private CommandSpec spec;

    @Command(name = "split", mixinStandardHelpOptions = true,
            description = "Splits a free extent in two: the extent keeps its first SIZE, a new free extent"
                    + " takes the rest.")
    int split(@Mixin Targets.Extent target,
            @Option(names = "--offset", required = true, paramLabel = "SIZE",
                    description = "Where to split, from the extent's start: " + Units.GRAMMAR
                            + "; rounded down to whole sectors.") String offset) {
        long sectors;
        try {
            sectors = Units.sectors(offset);
        } catch (IllegalArgumentException bad) {
            throw new ParameterException(command("split"), "--offset: " + bad.getMessage());
        }
        return run(target, e -> e.split(sectors), "split", false);
    }

    @Command(name = "free", mixinStandardHelpOptions = true,
            description = "Returns a spare extent to the free pool (the array it guarded loses its spare:"
                    + " asks first, or takes --yes).")
    int free(@Mixin Targets.Extent target, @Mixin Confirm confirm) {
        return run(target, RaidExtent::free, "free", confirm.yes);
    }

    @Command(name = "delete", mixinStandardHelpOptions = true,
            description = "Deletes a free extent; the free extent next to it takes over its space (nothing is lost:"
                    + " it does not ask, and takes --yes as the other deletes do).")
    int delete(@Mixin Targets.Extent target, @Mixin Confirm confirm) {
        return run(target, RaidExtent::delete, "delete", false);
    }

    @Command(name = "spare", mixinStandardHelpOptions = true,
            description = "Makes an extent a spare: a dedicated spare of a logical drive, or a global spare.")
    int spare(@Mixin Targets.Extent target,
            @Option(names = {"-d", "--logical-drive"}, required = true, paramLabel = "NUMBER|global",
                    description = "The logical drive the spare is dedicated to, or 'global'.") String logicalDrive) {
        if ("global".equalsIgnoreCase(logicalDrive)) {
            return run(target, RaidExtent::makeGlobalSpare, "make spare", false);
        }
        int number = logicalDrive("spare", logicalDrive);
        return run(target, e -> e.makeSpare(number), "make spare", false, number);
    }

    @Command(name = "add-to-array", mixinStandardHelpOptions = true,
            description = "Adds a free extent to the array of a logical drive.")
    int addToArray(@Mixin Targets.Extent target,
            @Option(names = {"-d", "--logical-drive"}, required = true, paramLabel = "NUMBER",
                    description = "The logical drive whose array takes the extent.") String logicalDrive) {
        int number = logicalDrive("add-to-array", logicalDrive);
        return run(target, e -> e.addToArray(number), "add to an array", false);
    }

    /** The command line of one of the actions, for usage errors. */
    private CommandLine command(String action) {
        return spec.commandLine().getSubcommands().get(action);
    }

    private int logicalDrive(String action, String text) {
        try {
            int number = Ids.logicalDrive(text).number();
            if (number < RaidExtent.GLOBAL_SPARE) {
                return number;
            }
        } catch (picocli.CommandLine.TypeConversionException notANumber) {
            // reported below
        }
        throw new ParameterException(command(action), "--logical-drive: '" + text + "' is not a logical drive number");
    }

    private int run(Targets.Extent target, Consumer<RaidExtent> action, String what, boolean yes) {
        return run(target, action, what, yes, null);
    }

    /** @param spareFor the logical drive the extent is to guard as its dedicated spare, or null */
    private int run(Targets.Extent target, Consumer<RaidExtent> action, String what, boolean yes, Integer spareFor) {
        int controller = target.controller();
        int drive = target.drive();
        int extent = target.extent();
        CommandSpec at = target.mixee;
        Run run = Run.of(at);
        Checks.extent(at, controller, drive, extent);
        int position = extent;
        if ("free".equals(what)) {
            confirmFree(run, at, controller, drive, position, yes);
        }
        RaidExtent changed = DriveAction.drive(run, controller, drive).extent(position);
        String failed = "cannot " + what + " extent " + extent + " of physical drive "
                + drive + " on controller " + controller;
        try {
            action.accept(changed);
        } catch (RaidException refused) {
            String reason = spareFor == null ? null
                    : Checks.spareReason(run, controller, drive, position, spareFor);
            throw reason == null ? new BridgeFailure(failed, refused.code())
                    : Checks.refused(failed, refused.code(), reason);
        }
        if (run.changes()) {
            DriveAction.document(run, controller, drive);
            return 0;
        }
        DriveReport report = DriveAction.report(run, controller, drive);
        report.printExtents(DriveAction.headed(run, controller, drive), 2);
        run.out().flush();
        return 0;
    }

    /**
     * Freeing an array member is refused (the array would lose it); freeing
     * a spare takes the spare from the arrays it guards, so it is confirmed.
     */
    private static void confirmFree(Run run, CommandSpec at, int controller, int drive, int position,
            boolean yes) {
        ExtentInfo e = Checks.Space.read(run, controller, drive).at(position);
        ExtentUse use = e.use();
        String which = "extent " + position + " of physical drive " + drive;
        if (use == ExtentUse.IN_ARRAY) {
            throw new ParameterException(at.commandLine(), which + " is a member of logical drive "
                    + e.arrayId() + ": only a spare extent can be freed (delete the array to free"
                    + " its extents)");
        }
        if (use == ExtentUse.DEDICATED_SPARE) {
            Confirm.ask(at, yes, "free " + which + ", the spare of logical drive " + e.arrayId(),
                    "logical drive " + e.arrayId() + " loses its spare");
        } else if (use == ExtentUse.SPARE) {
            Confirm.ask(at, yes, "free " + which + ", a global spare",
                    "the arrays of controller " + controller + " lose this spare");
        }
    }
}
