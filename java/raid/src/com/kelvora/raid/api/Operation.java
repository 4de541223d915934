package com.kelvora.raid.api;

import java.util.Optional;

/**
 * A background operation started on a logical drive (a redundancy check, a
 * rebuild, a migration or expansion, an initialisation), to follow it: each
 * read asks the library afresh. Two handles are equal when they follow the
 * same kind of operation on the same drive.
 */
public final class Operation {
    private final RaidLogicalDrive drive;
    private final ActivityKind kind;

    Operation(RaidLogicalDrive drive, ActivityKind kind) {
        this.drive = drive;
        this.kind = kind;
    }

    /**
     * The drive the operation runs on.
     *
     * @return the drive
     */
    public RaidLogicalDrive drive() {
        return drive;
    }

    /**
     * What was started.
     *
     * @return the kind, never {@link ActivityKind#NONE}
     */
    public ActivityKind kind() {
        return kind;
    }

    /**
     * The drive's background operation as it is now, when it is this one (a
     * redundancy check also reports as a synchronisation).
     *
     * @return the operation's state and progress, or empty once it has
     *         ended (or another kind of operation runs on the drive)
     * @throws RaidException with the library's status when the drive cannot be read
     */
    public Optional<BackgroundActivity> activity() {
        BackgroundActivity a = drive.info().activity();
        boolean same = a.kind() == kind
                || (kind == ActivityKind.REDUNDANCY_CHECK && a.kind() == ActivityKind.SYNCHRONIZATION);
        return same ? Optional.of(a) : Optional.empty();
    }

    /**
     * Whether the operation still runs (or is paused).
     *
     * @return true while the drive reports it
     * @throws RaidException with the library's status when the drive cannot be read
     */
    public boolean isActive() {
        return activity().isPresent();
    }

    @Override
    public boolean equals(Object o) {
        return o instanceof Operation && ((Operation) o).kind == kind && ((Operation) o).drive.equals(drive);
    }

    @Override
    public int hashCode() {
        return drive.hashCode() * 31 + kind.hashCode();
    }

    @Override
    public String toString() {
        return kind.description() + " of " + drive;
    }
}
