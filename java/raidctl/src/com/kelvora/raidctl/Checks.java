package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

import com.kelvora.raid.Controller;

import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.ParameterException;

/**
 * Checks of what a command names, made in the open session before anything
 * is changed: a controller, drive, extent, RAID level or size the machine
 * does not have or cannot take is a usage error (one line, exit status 2),
 * and the machine stays as it was.
 */
final class Checks {
    /** The RAID levels as users name them, with the fewest members each takes. */
    private static final int[][] LEVELS = {{0, 1}, {1, 2}, {5, 3}, {6, 4}, {10, 4}, {50, 6}, {60, 8}};

    private Checks() {
    }

    private static ParameterException refuse(CommandSpec spec, String message) {
        return new ParameterException(spec.commandLine(), message);
    }

    /** The identifiers the library lists for a kind of child of a controller. */
    private static List<String> children(String controller, String kind, String what) {
        List<String> ids = new ArrayList<>();
        BridgeFailure.check("cannot list the " + what + " of controller " + controller,
                Controller.apiDiscover("", controller, kind, ids));
        return ids;
    }

    private static String listed(List<String> ids) {
        List<String> shown = new ArrayList<>();
        ids.forEach(id -> shown.add(Ids.show(id)));
        return shown.isEmpty() ? "none" : String.join(", ", shown);
    }

    private static boolean contains(List<String> ids, String wanted) {
        String w = Ids.show(wanted.trim());
        for (String id : ids) {
            if (Ids.show(id).equals(w)) {
                return true;
            }
        }
        return false;
    }

    /** The controller exists on this machine (the session is open). */
    static void controller(CommandSpec spec, String controller) {
        Set<String> all = Session.listControllers().keySet();
        if (!all.contains(controller.trim())) {
            throw refuse(spec, "no controller " + controller + " on this machine"
                    + (all.isEmpty() ? "" : " (controllers: " + String.join(", ", all) + ")"));
        }
    }

    /** The controller exists and has this logical drive. */
    static void logicalDrive(CommandSpec spec, String controller, String drive) {
        controller(spec, controller);
        List<String> ids = children(controller, "LD", "logical drives");
        if (!contains(ids, drive)) {
            throw refuse(spec, "no logical drive " + Ids.show(drive) + " on controller " + Ids.show(controller)
                    + " (logical drives: " + listed(ids) + ")");
        }
    }

    /** The controller exists and has this physical drive. */
    static void physicalDrive(CommandSpec spec, String controller, String drive) {
        controller(spec, controller);
        List<String> ids = children(controller, "PD", "physical drives");
        if (!contains(ids, drive)) {
            throw refuse(spec, "no physical drive " + Ids.show(drive) + " on controller " + Ids.show(controller)
                    + " (physical drives: " + listed(ids) + ")");
        }
    }

    /** The drive exists and has an extent at this position. */
    static void extent(CommandSpec spec, String controller, String drive, String extent) {
        physicalDrive(spec, controller, drive);
        int position = position(spec, extent);
        int count = DriveExtents.read(controller, drive).count();
        if (position >= count) {
            throw refuse(spec, "physical drive " + Ids.show(drive) + " of controller " + Ids.show(controller)
                    + " has no extent " + position + " (extents: " + (count == 0 ? "none" : "0 to " + (count - 1))
                    + ")");
        }
    }

    private static int position(CommandSpec spec, String extent) {
        try {
            int p = Integer.parseInt(extent.trim());
            if (p >= 0) {
                return p;
            }
        } catch (NumberFormatException notANumber) {
            // refused below
        }
        throw refuse(spec, "not an extent position: " + extent);
    }

    /** The fewest members a RAID level (as users name it) takes, or a usage error for an unknown level. */
    static int level(CommandSpec spec, int level) {
        for (int[] known : LEVELS) {
            if (known[0] == level) {
                return known[1];
            }
        }
        throw refuse(spec, "unknown RAID level " + level + " (levels: 0, 1, 5, 6, 10, 50, 60)");
    }

    /** The members carrying data for a level (as users name it) over {@code n} drives in {@code groups} sub-arrays. */
    static int dataMembers(int level, int n, int groups) {
        switch (level) {
            case 1:
                return 1;
            case 5:
                return n - 1;
            case 6:
                return n - 2;
            case 10:
                return n / 2;
            case 50:
                return n - groups;
            case 60:
                return n - 2 * groups;
            default:
                return n;
        }
    }

    /**
     * The drives of a new array: each on the controller, none twice, as many
     * as the level takes, and with a free extent where one is named (by
     * extent) or room for its share of the size (by size).
     *
     * @param bytes the size asked for, or null when the array is built from
     *        the named extents; 0 takes all the common free space
     */
    static void newArray(CommandSpec spec, String controller, int level, Integer subArrays,
            List<LogicalDrives.DriveRef> drives, Long bytes) {
        controller(spec, controller);
        int fewest = level(spec, level);
        int n = drives.size();
        if (n < fewest || (level == 1 && n != 2) || (level == 10 && n % 2 != 0)) {
            throw refuse(spec, "RAID " + level + " takes " + (level == 1 ? "exactly 2" : level == 10
                    ? "an even number of, at least 4," : "at least " + fewest) + " drives, not " + n);
        }
        int groups = subArrays != null ? subArrays : 2;
        if ((level == 50 || level == 60) && (groups < 2 || n % groups != 0 || n / groups < fewest / 2)) {
            throw refuse(spec, "RAID " + level + " over " + n + " drives cannot have " + groups + " sub-arrays");
        }
        List<String> ids = children(controller, "PD", "physical drives");
        Set<Integer> seen = new HashSet<>();
        long common = Long.MAX_VALUE;
        for (LogicalDrives.DriveRef d : drives) {
            String drive = Integer.toString(d.drive());
            if (!contains(ids, drive)) {
                throw refuse(spec, "no physical drive " + drive + " on controller " + Ids.show(controller)
                        + " (physical drives: " + listed(ids) + ")");
            }
            if (!seen.add(d.drive())) {
                throw refuse(spec, "physical drive " + drive + " is named twice");
            }
            DriveExtents extents = DriveExtents.read(controller, drive);
            if (extents.failed()) {
                throw refuse(spec, "physical drive " + drive + " has failed: build the array from working drives"
                        + " ('raidctl status' and 'raidctl drives " + Ids.show(controller) + "' show them)");
            }
            if (bytes == null) {
                if (d.extent() >= extents.count()) {
                    throw refuse(spec, "physical drive " + drive + " has no extent " + d.extent());
                }
                if (!extents.free(d.extent())) {
                    throw refuse(spec, "extent " + d.extent() + " of physical drive " + drive + " is not free");
                }
            } else {
                long largest = extents.largestFree();
                if (largest == 0) {
                    throw refuse(spec, "physical drive " + drive + " has no free space");
                }
                common = Math.min(common, largest);
            }
        }
        if (bytes != null && bytes > 0) {
            int data = dataMembers(level, n, groups);
            long sectors = (bytes + 511) / 512;
            long share = (sectors + data - 1) / data;
            if (share > common) {
                throw refuse(spec, "a size of " + LogicalDrives.humanSize(Long.toString(bytes)) + " does not fit: RAID "
                        + level + " on these drives holds at most "
                        + LogicalDrives.humanSize(Long.toString(common * data * 512)));
            }
        }
    }
    /** Each named extent is on a drive of the controller and free (the new drives of a migration or expansion). */
    static void freeExtents(CommandSpec spec, String controller, List<LogicalDrives.DriveRef> drives) {
        List<String> ids = children(controller, "PD", "physical drives");
        for (LogicalDrives.DriveRef d : drives) {
            String drive = Integer.toString(d.drive());
            if (!contains(ids, drive)) {
                throw refuse(spec, "no physical drive " + drive + " on controller " + Ids.show(controller)
                        + " (physical drives: " + listed(ids) + ")");
            }
            DriveExtents extents = DriveExtents.read(controller, drive);
            if (d.extent() >= extents.count() || !extents.free(d.extent())) {
                throw refuse(spec, "physical drive " + drive + " has no free extent " + d.extent());
            }
        }
    }
}
