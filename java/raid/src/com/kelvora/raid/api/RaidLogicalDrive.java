package com.kelvora.raid.api;

import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.internal.NativeReads;
import com.kelvora.raid.internal.Snapshots;
import java.util.List;

/**
 * One logical drive of a controller: its settings and its actions. Each
 * action is one call of the bridge and throws {@link RaidException} with the
 * library's status (or 15 for a request the bridge refuses) when refused.
 */
public final class RaidLogicalDrive extends DriveHandle {
    RaidLogicalDrive(RaidController controller, int number) {
        super(controller, number);
    }

    /**
     * Reads the drive: its information, settings and the state of its
     * running operation, without the progress readings (which make the
     * library wait).
     *
     * @return the drive as it is now
     * @throws RaidException with the library's status when a read failed
     */
    public LogicalDriveInfo info() {
        return controller.system().call(
                () -> Snapshots.logicalDrive(NativeReads.logicalDrive(controller.index(), number, false), number));
    }

    /**
     * Reads the drive with the progress of each kind of operation. As the
     * peer read of the progress keys does, the bridge gives the controller
     * 100 ms before each of the four progress readings (redundancy check,
     * rebuild, migration, initialisation, in this order): the call takes
     * at least 0.4 s.
     *
     * @return the drive as it is now, with {@link LogicalDriveInfo#progress()} present
     * @throws RaidException with the library's status when a read failed
     */
    public LogicalDriveInfo infoWithProgress() {
        return controller.system().call(
                () -> Snapshots.logicalDrive(NativeReads.logicalDrive(controller.index(), number, true), number));
    }

    /**
     * Starts a change of the drive's settings.
     *
     * @return a builder; {@link Settings#apply()} writes it
     */
    public LogicalDriveSettings settings() {
        return new LogicalDriveSettings(this);
    }

    private void act(String action, ParameterText parameters) {
        String text = parameters.toString();
        change(() -> Actions.check(LogicalDrive.apiAction(null, controllerText(), numberText(), action, text),
                "LogicalDrive.apiAction", action + " on " + this));
    }

    private void act(String action) {
        act(action, new ParameterText());
    }

    /**
     * Starts a redundancy check.
     *
     * @param kind the kind of check ({@link CheckKind#CHECK} for a plain one)
     * @return the check, to follow it
     */
    public Operation startCheck(CheckKind kind) {
        act("syncStart", new ParameterText().number("syncKind", kind.code()));
        return new Operation(this, ActivityKind.REDUNDANCY_CHECK);
    }

    /** Pauses the redundancy check. */
    public void pauseCheck() {
        act("syncPause");
    }

    /** Resumes the redundancy check. */
    public void resumeCheck() {
        act("syncResume");
    }

    /** Stops the redundancy check. */
    public void stopCheck() {
        act("syncAbort");
    }

    /**
     * Starts a rebuild onto the given drives or extents.
     *
     * @param targets one to sixteen targets
     * @return the rebuild, to follow it
     */
    public Operation startRebuild(List<DriveRef> targets) {
        if (targets.isEmpty() || targets.size() > 16) {
            throw new IllegalArgumentException("a rebuild takes 1 to 16 targets");
        }
        ParameterText p = new ParameterText().number("targetCount", targets.size());
        for (DriveRef t : targets) {
            p.drive(t.drive(), Math.max(t.extent(), 0));
        }
        act("rebuildStart", p);
        return new Operation(this, ActivityKind.REBUILD);
    }

    /** Pauses the rebuild. */
    public void pauseRebuild() {
        act("rebuildPause");
    }

    /** Resumes the rebuild. */
    public void resumeRebuild() {
        act("rebuildResume");
    }

    /** Stops the rebuild. */
    public void stopRebuild() {
        act("rebuildAbort");
    }

    /**
     * Restarts the rebuild from its beginning.
     *
     * @return the rebuild, to follow it
     */
    public Operation restartRebuild() {
        act("rebuildRestart");
        return new Operation(this, ActivityKind.REBUILD);
    }

    /**
     * Starts a migration to another RAID level, with members added.
     *
     * @param level the level after the migration
     * @param added the drives or extents added (may be empty)
     * @param subArrays the sub-arrays of RAID 50 and 60, the parity count of RAID 60
     * @return the migration, to follow it
     */
    public Operation startMigration(RaidLevel level, List<DriveRef> added, int subArrays) {
        if (added.size() > 256) {
            throw new IllegalArgumentException("a migration adds at most 256 members");
        }
        ParameterText p = new ParameterText().number("raidLevel", level.code());
        if (level == RaidLevel.RAID50) {
            p.number("subArrayCount", Settings.byteValue("the sub-array count", subArrays));
        } else if (level == RaidLevel.RAID60) {
            p.number("parityCount", Settings.byteValue("the parity count", subArrays));
        }
        for (DriveRef d : added) {
            p.drive(d.drive(), Math.max(d.extent(), 0));
        }
        act("migrationStart", p);
        return new Operation(this, ActivityKind.MIGRATION);
    }

    /**
     * Starts an expansion onto further drives, keeping the RAID level.
     *
     * @param added one to eight drives or extents
     * @return the expansion, to follow it (the library reports it as a migration)
     */
    public Operation startExpansion(List<DriveRef> added) {
        if (added.isEmpty() || added.size() > 8) {
            throw new IllegalArgumentException("an expansion adds 1 to 8 members");
        }
        ParameterText p = new ParameterText();
        for (DriveRef d : added) {
            p.drive(d.drive(), Math.max(d.extent(), 0));
        }
        act("expansionStart", p);
        return new Operation(this, ActivityKind.MIGRATION);
    }

    /** Pauses the migration or expansion. */
    public void pauseMigration() {
        act("migrationPause");
    }

    /** Resumes the migration or expansion. */
    public void resumeMigration() {
        act("migrationResume");
    }

    /**
     * Starts an initialisation.
     *
     * @param kind the kind of initialisation ({@link InitKind#DEFAULT} for the controller's default)
     * @return the initialisation, to follow it
     */
    public Operation startInit(InitKind kind) {
        act("initStart", new ParameterText().number("initKind", kind.code()));
        return new Operation(this, ActivityKind.INITIALIZATION);
    }

    /** Pauses the initialisation. */
    public void pauseInit() {
        act("initPause");
    }

    /** Resumes the initialisation. */
    public void resumeInit() {
        act("initResume");
    }

    /** Stops the initialisation. */
    public void stopInit() {
        act("initAbort");
    }

    /** Deletes the array and frees its extents. */
    public void delete() {
        act("logicalDriveDelete");
    }

    /** Activates the drive. */
    public void activate() {
        act("logicalDriveActivate");
    }

    /** Makes the drive's members identify themselves. */
    public void identify() {
        act("identifyStart");
    }

    @Override
    public String toString() {
        return "logical drive " + number + " of " + controller;
    }
}
