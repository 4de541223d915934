package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.run.Run;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.ExtentInfo;
import com.kelvora.raid.api.ExtentUse;
import com.kelvora.raid.api.LibraryStatus;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.RaidPhysicalDrive;

import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.ParameterException;

/**
 * Checks of what a command names, made in the open session before anything
 * is changed: a controller, drive, extent, RAID level or size the machine
 * does not have or cannot take is a usage error (one line, exit status 2),
 * and the machine stays as it was.
 */
final class Checks {
    private Checks() {
    }

    private static ParameterException refuse(CommandSpec spec, String message) {
        return new ParameterException(spec.commandLine(), message);
    }

    /** The numbers of the controller's logical drives, as text. */
    private static List<Integer> logicalDrives(Run run, int controller) {
        return LogicalDrives.numbers(run.controller(controller));
    }

    /** The numbers of the controller's physical drives, as text. */
    private static List<Integer> physicalDrives(Run run, int controller) {
        List<Integer> ids = new ArrayList<>();
        RaidController c = run.controller(controller);
        for (RaidPhysicalDrive d : Run.call("cannot list the physical drives of controller " + controller,
                c::physicalDrives)) {
            ids.add(d.number());
        }
        return ids;
    }

    /** The extents of one physical drive, as its information record lists them. */
    record Space(List<ExtentInfo> extents) {
        /** Reads the drive's extents, or throws when the drive cannot be read. */
        static Space read(Run run, int controller, int drive) {
            RaidController c = run.controller(controller);
            return new Space(Run.call("cannot read physical drive " + drive + " of controller "
                    + controller, () -> c.physicalDrive(drive).info()).extents());
        }

        int count() {
            return extents.size();
        }

        /** The extent at this position. */
        ExtentInfo at(int position) {
            return extents.get(position);
        }

        /** Whether the extent at this position is free for a new array. */
        boolean free(int position) {
            return position < extents.size() && extents.get(position).use() == ExtentUse.FREE;
        }

        /** Whether the drive has failed: it has extents and none of them works. */
        boolean failed() {
            return !extents.isEmpty() && extents.stream().noneMatch(ExtentInfo::functional);
        }

        /** Sectors of the drive's largest free extent; 0 when it has none. */
        long largestFree() {
            long largest = 0;
            for (ExtentInfo e : extents) {
                if (e.use() == ExtentUse.FREE) {
                    largest = Math.max(largest, Long.divideUnsigned(e.sizeBytes(), 512));
                }
            }
            return largest;
        }
    }

    private static String listed(List<Integer> ids) {
        return ids.isEmpty() ? "none" : String.join(", ", ids.stream().map(String::valueOf).toList());
    }

    /** The controller exists on this machine (the session is open). */
    static void controller(CommandSpec spec, int controller) {
        List<Integer> all = Run.of(spec).controllers().stream().map(c -> c.index()).toList();
        if (!all.contains(controller)) {
            throw refuse(spec, "no controller " + controller + " on this machine"
                    + (all.isEmpty() ? "" : " (controllers: " + listed(all) + ")"));
        }
    }

    /** The controller exists and has this logical drive. */
    static void logicalDrive(CommandSpec spec, int controller, int drive) {
        controller(spec, controller);
        List<Integer> ids = logicalDrives(Run.of(spec), controller);
        if (!ids.contains(drive)) {
            throw refuse(spec, "no logical drive " + drive + " on controller " + controller
                    + " (logical drives: " + listed(ids) + ")");
        }
    }

    /** The controller exists and has this physical drive. */
    static void physicalDrive(CommandSpec spec, int controller, int drive) {
        controller(spec, controller);
        List<Integer> ids = physicalDrives(Run.of(spec), controller);
        if (!ids.contains(drive)) {
            throw refuse(spec, "no physical drive " + drive + " on controller " + controller
                    + " (physical drives: " + listed(ids) + ")");
        }
    }

    /** The drive exists and has an extent at this position. */
    static void extent(CommandSpec spec, int controller, int drive, int extent) {
        physicalDrive(spec, controller, drive);
        int position = extent;
        int count = Space.read(Run.of(spec), controller, drive).count();
        if (position >= count) {
            throw refuse(spec, "physical drive " + drive + " of controller " + controller
                    + " has no extent " + position + " (extents: " + (count == 0 ? "none" : "0 to " + (count - 1))
                    + ")");
        }
    }

    /** The RAID level a user names, or a usage error for an unknown level. */
    static RaidLevel level(CommandSpec spec, int level) {
        try {
            return RaidLevel.ofUserName(Integer.toString(level));
        } catch (IllegalArgumentException unknown) {
            List<String> names = new ArrayList<>();
            for (RaidLevel l : RaidLevel.values()) {
                names.add(l.userName());
            }
            throw refuse(spec, "unknown RAID level " + level + " (levels: " + String.join(", ", names) + ")");
        }
    }

    /** Why {@code n} drives in {@code groups} sub-arrays do not make the level, or null when they do. */
    static String layout(RaidLevel level, int n, int groups) {
        if (level.accepts(n, groups)) {
            return null;
        }
        String name = "RAID " + level.userName();
        if (level == RaidLevel.RAID1 && n != 2) {
            return name + " takes exactly 2 drives, not " + n;
        }
        if (level == RaidLevel.RAID10 && (n < level.fewestMembers() || n % 2 != 0)) {
            return name + " takes an even number of, at least 4, drives, not " + n;
        }
        if (n < level.fewestMembers()) {
            return name + " takes at least " + level.fewestMembers() + " drives, not " + n;
        }
        return name + " over " + n + " drives cannot have " + groups + " sub-arrays";
    }

    /** The highest initialization method the library takes; 0 is none. */
    static final int MOST_INIT_METHOD = 8;

    /** The initialization method is one the library knows. */
    static void initMethod(CommandSpec spec, int method) {
        if (method < 0 || method > MOST_INIT_METHOD) {
            throw refuse(spec, "--init " + method + ": the initialization method is 0 (none) to " + MOST_INIT_METHOD);
        }
    }

    /** The controller's information, or null when it cannot be read (its limits are then not checked here). */
    private static ControllerInfo limits(Run run, int controller) {
        try {
            return run.controller(controller).info();
        } catch (RaidException unreadable) {
            return null;
        }
    }

    /**
     * The drives of a new array: each on the controller, none twice, as many
     * as the level takes, and with a free extent where one is named (by
     * extent) or room for its share of the size (by size), which also needs
     * a place in the drive's extent list for the rest of a free extent it
     * splits; and room on the controller for another logical drive.
     *
     * @param bytes the size asked for, or null when the array is built from
     *        the named extents; 0 takes all the common free space
     */
    static void newArray(CommandSpec spec, int controller, RaidLevel level, Integer subArrays,
            List<LogicalDrives.DriveRef> drives, Long bytes, boolean gigabyteBoundary) {
        controller(spec, controller);
        int n = drives.size();
        int groups = subArrays != null ? subArrays : 2;
        String wrong = layout(level, n, groups);
        if (wrong != null) {
            throw refuse(spec, wrong);
        }
        ControllerInfo limits = limits(Run.of(spec), controller);
        int most = limits == null ? 0 : limits.limits().maxLogicalDrives();
        int arrays = logicalDrives(Run.of(spec), controller).size();
        if (most > 0 && arrays >= most) {
            throw refuse(spec, "controller " + controller + " already has " + arrays
                    + (arrays == 1 ? " logical drive" : " logical drives") + ", the most it keeps: delete one first");
        }
        List<Integer> ids = physicalDrives(Run.of(spec), controller);
        Set<Integer> seen = new HashSet<>();
        long common = Long.MAX_VALUE;
        List<Space> listings = new ArrayList<>();
        for (LogicalDrives.DriveRef d : drives) {
            int drive = d.drive();
            if (!ids.contains(drive)) {
                throw refuse(spec, "no physical drive " + drive + " on controller " + controller
                        + " (physical drives: " + listed(ids) + ")");
            }
            if (!seen.add(d.drive())) {
                throw refuse(spec, "physical drive " + drive + " is named twice");
            }
            Space extents = Space.read(Run.of(spec), controller, drive);
            listings.add(extents);
            if (extents.failed()) {
                throw refuse(spec, "physical drive " + drive + " has failed: build the array from working drives"
                        + " ('raidctl status' and 'raidctl drives " + controller + "' show them)");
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
        if (bytes == null) {
            return;
        }
        int data = level.dataMembers(n, groups);
        long share = common;
        if (bytes > 0) {
            long sectors = (bytes + 511) / 512;
            share = (sectors + data - 1) / data;
            if (share > common) {
                throw refuse(spec, "a size of " + Units.humanSize(Long.toString(bytes)) + " does not fit: RAID "
                        + level.userName() + " on these drives holds at most "
                        + Units.humanSize(Long.toString(common * data * 512)));
            }
        }
        if (gigabyteBoundary && share >= GIGABYTE_SECTORS) {
            share -= share % GIGABYTE_SECTORS;
        }
        int perDisk = limits == null ? 2 : limits.limits().maxExtentsPerDisk();
        for (int i = 0; i < n; i++) {
            Space extents = listings.get(i);
            if (extents.largestFree() > share && extents.count() >= perDisk) {
                throw refuse(spec, "physical drive " + drives.get(i).drive() + " already has " + extents.count()
                        + " extents, the most controller " + controller + " keeps on one disk, and this"
                        + " size would split its free space once more: give a size whose share fills one of its free"
                        + " extents, or build the array from free extents (--drives D:E without --size)");
            }
        }
    }

    /** One GiB in 512-byte sectors: the step a size is rounded down to with --gigabyte-boundary. */
    private static final long GIGABYTE_SECTORS = 2097152;

    /**
     * The new layout of a migration: the drive's members and the new ones
     * make the new level, and something changes.
     *
     * @return the drive's present level
     */
    static RaidLevel migration(CommandSpec spec, int controller, int drive, RaidLevel target,
            Integer subArrays, int added) {
        LogicalDriveInfo info = LogicalDrives.info(Run.of(spec).controller(controller), drive);
        int members = info.members().size();
        RaidLevel now = info.raidLevel().orElse(null);
        if (now == null) {
            return null;
        }
        int total = members + added;
        String wrong = layout(target, total, subArrays != null ? subArrays : 2);
        if (wrong != null) {
            throw refuse(spec, "logical drive " + drive + " has " + members + " members"
                    + (added > 0 ? " and " + added + " join it" : "") + ": " + wrong
                    + " (add drives with --drives D[:E],...)");
        }
        if (target == now && added == 0) {
            throw refuse(spec, "logical drive " + drive + " is RAID " + now.userName()
                    + " already: give another level, or new drives with --drives");
        }
        return now;
    }

    /** What a write-back cache risks without a battery to keep it. */
    static final String WRITE_BACK_LOSS = "write-back without a battery loses the cached writes on a power failure";

    /**
     * Why the controller's cache has no battery to keep it ("has no battery",
     * "has a battery that cannot be read"), or null when it has one.
     */
    static String noBattery(RaidController c) {
        try {
            return c.battery().isPresent() ? null : "has no battery";
        } catch (RaidException unreadable) {
            return "has a battery that cannot be read (result code " + BridgeFailure.format(unreadable.code()) + ")";
        }
    }

    /** The library's refusal with the reason found in the situation, and its code. */
    static BridgeFailure refused(String what, int code, String reason) {
        return BridgeFailure.withCode(what + (reason == null ? "" : ": " + reason) + ", result code "
                + BridgeFailure.format(code), code);
    }


    /** Why creating an array from these drives was refused, as far as the machine shows it; null if it does not. */
    static String createReason(Run run, int controller, List<LogicalDrives.DriveRef> drives, int code) {
        LibraryStatus status = LibraryStatus.of(code).orElse(null);
        for (LogicalDrives.DriveRef d : drives) {
            Space extents;
            try {
                extents = Space.read(run, controller, d.drive());
            } catch (BridgeFailure unreadable) {
                return "physical drive " + d.drive() + " cannot be read";
            }
            if (status == LibraryStatus.WRONG_STATE && extents.failed()) {
                return "physical drive " + d.drive() + " is failed";
            }
            if (status == LibraryStatus.BUSY && extents.largestFree() == 0) {
                return "physical drive " + d.drive() + " has no free space";
            }
        }
        if (status == null) {
            return null;
        }
        return switch (status) {
            case BUSY -> "a drive has no room for its share (its free space or its extent list is full),"
                    + " or the controller no room for another logical drive";
            case BAD_REQUEST -> "the library does not build this name, stripe, sector size or layout";
            default -> null;
        };
    }

    /**
     * Why an extent was refused as the dedicated spare of a logical drive, as
     * far as the machine shows it: smaller than the members it would stand in
     * for ("too small (200.00 GB for a 465.00 GiB mirror)"); null when it is not.
     */
    static String spareReason(Run run, int controller, int drive, int position, int logicalDrive) {
        RaidController c = run.controller(controller);
        try {
            ExtentInfo spare = Space.read(run, controller, drive).at(position);
            LogicalDriveInfo array = LogicalDrives.info(c, logicalDrive);
            long needed = 0;
            for (int member : array.members()) {
                for (ExtentInfo e : c.physicalDrive(member).info().extents()) {
                    if (e.use() == ExtentUse.IN_ARRAY && e.arrayId() == logicalDrive) {
                        needed = Math.max(needed, e.sizeBytes());
                    }
                }
            }
            if (Long.compareUnsigned(spare.sizeBytes(), needed) >= 0) {
                return null;
            }
            RaidLevel level = array.raidLevel().orElse(null);
            return "extent " + position + " of physical drive " + drive + " is too small ("
                    + Units.bytes(spare.sizeBytes()) + " for a " + Units.humanSize(Long.toUnsignedString(needed))
                    + (level == RaidLevel.RAID1 ? " mirror of" : " member of RAID "
                            + (level == null ? "level code " + array.raidLevelCode() : level.userName()))
                    + " logical drive " + logicalDrive + ")";
        } catch (BridgeFailure | RaidException | IndexOutOfBoundsException unreadable) {
            return null;
        }
    }

    /** Why an operation on a logical drive was refused, from the drive's status and activity; null if unknown. */
    static String operationReason(Run run, int controller, int drive, int code) {
        RaidController c = run.controller(controller);
        LogicalDriveInfo a;
        try {
            a = LogicalDrives.info(c, drive);
        } catch (BridgeFailure unreadable) {
            return null;
        }
        String activity = LogicalDrives.activity(a);
        String which = "logical drive " + drive;
        if (code == LibraryStatus.BUSY.code()) {
            return which + " is busy (" + activity + ")";
        }
        if (code == LibraryStatus.WRONG_STATE.code()) {
            return which + " is " + LogicalDrives.status(a) + ", activity " + activity;
        }
        return null;
    }

    /** Each named extent is on a drive of the controller and free (the new drives of a migration or expansion). */
    static void freeExtents(CommandSpec spec, int controller, List<LogicalDrives.DriveRef> drives) {
        List<Integer> ids = physicalDrives(Run.of(spec), controller);
        for (LogicalDrives.DriveRef d : drives) {
            int drive = d.drive();
            if (!ids.contains(drive)) {
                throw refuse(spec, "no physical drive " + drive + " on controller " + controller
                        + " (physical drives: " + listed(ids) + ")");
            }
            Space extents = Space.read(Run.of(spec), controller, drive);
            if (d.extent() >= extents.count() || !extents.free(d.extent())) {
                throw refuse(spec, "physical drive " + drive + " has no free extent " + d.extent());
            }
        }
    }
}
