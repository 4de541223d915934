package com.kelvora.raid.api;

/**
 * A media patrol started on a physical drive, to follow it: each read asks
 * the library afresh. Two handles are equal when they follow the patrol of
 * the same drive.
 */
public final class PatrolRun {
    private final RaidPhysicalDrive drive;

    PatrolRun(RaidPhysicalDrive drive) {
        this.drive = drive;
    }

    /**
     * The drive patrolled.
     *
     * @return the drive
     */
    public RaidPhysicalDrive drive() {
        return drive;
    }

    /**
     * The drive's media patrol as it is now.
     *
     * @return the patrol's state and progress
     * @throws RaidException with the library's status when the drive cannot be read
     */
    public MediaPatrol patrol() {
        return drive.info().patrol();
    }

    /**
     * Whether the patrol runs or is paused.
     *
     * @return true while it does
     * @throws RaidException with the library's status when the drive cannot be read
     */
    public boolean isActive() {
        PatrolState state = patrol().state();
        return state == PatrolState.RUNNING || state == PatrolState.PAUSED;
    }

    @Override
    public boolean equals(Object o) {
        return o instanceof PatrolRun && ((PatrolRun) o).drive.equals(drive);
    }

    @Override
    public int hashCode() {
        return drive.hashCode();
    }

    @Override
    public String toString() {
        return "media patrol of " + drive;
    }
}
