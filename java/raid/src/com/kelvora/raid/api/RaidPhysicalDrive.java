package com.kelvora.raid.api;

import com.kelvora.raid.PhysicalDrive;
import com.kelvora.raid.internal.NativeReads;
import com.kelvora.raid.internal.Snapshots;
import java.util.ArrayList;
import java.util.List;

/** One physical drive of a controller: its settings, actions and extents. */
public final class RaidPhysicalDrive extends DriveHandle {
    RaidPhysicalDrive(RaidController controller, int number) {
        super(controller, number);
    }

    /**
     * Reads the drive: its information and settings, media patrol,
     * identify indicator, bad-sector log and transfer speed, in one call.
     *
     * @return the drive as it is now
     * @throws RaidException code 7 when the drive cannot be read, the
     *         library's status when one of its other reads failed
     */
    public PhysicalDriveInfo info() {
        return controller.system().call(
                () -> Snapshots.physicalDrive(NativeReads.physicalDrive(controller.index(), number), number));
    }

    /**
     * Starts a change of the drive's feature switches.
     *
     * @return a builder; {@link Settings#apply()} writes it
     */
    public PhysicalDriveSettings settings() {
        return new PhysicalDriveSettings(this);
    }

    /**
     * The extents of the drive.
     *
     * @return the extents, in disk order
     * @throws RaidException code 13 when the drive cannot be read
     */
    public List<RaidExtent> extents() {
        return controller.system().call(() -> {
            List<String> ids = new ArrayList<>();
            Actions.check(PhysicalDrive.apiDiscover(null, controllerText(), numberText(),
                    ids), "PhysicalDrive.apiDiscover", "listing the extents of " + this);
            List<RaidExtent> out = new ArrayList<>(ids.size());
            for (String id : ids) {
                out.add(new RaidExtent(this, Integer.parseInt(id.trim())));
            }
            return List.copyOf(out);
        });
    }

    /**
     * One extent of the drive, by position.
     *
     * @param position the extent's position, from 0
     * @return the extent
     */
    public RaidExtent extent(int position) {
        return new RaidExtent(this, Settings.byteValue("the extent position", position));
    }

    private void act(String action) {
        change(() -> Actions.check(PhysicalDrive.apiAction(null, controllerText(), numberText(), action, ""),
                "PhysicalDrive.apiAction", action + " on " + this));
    }

    /**
     * Starts media patrol.
     *
     * @return the patrol, to follow it
     */
    public PatrolRun startPatrol() {
        act("patrolStart");
        return new PatrolRun(this);
    }

    /** Pauses media patrol. */
    public void pausePatrol() {
        act("patrolPause");
    }

    /** Resumes media patrol. */
    public void resumePatrol() {
        act("patrolResume");
    }

    /** Stops media patrol. */
    public void stopPatrol() {
        act("patrolAbort");
    }

    /** Switches the identify indicator on. */
    public void startIdentify() {
        act("identifyStart");
    }

    /** Switches the identify indicator off. */
    public void stopIdentify() {
        act("identifyStop");
    }

    /** Removes the drive's array metadata. */
    public void removeMetadata() {
        act("removeDiskMDD");
    }

    @Override
    public String toString() {
        return "physical drive " + number + " of " + controller;
    }
}
