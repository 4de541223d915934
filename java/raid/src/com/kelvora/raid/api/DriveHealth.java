package com.kelvora.raid.api;

import java.util.List;
import java.util.Optional;

/**
 * The health of one physical drive.
 *
 * @param controller the controller's index
 * @param number the physical drive number
 * @param state what the drive is and whether it works
 * @param arrays the arrays it is a member of, or the one it is a dedicated spare of
 * @param smart the drive's SMART status as the library gives it
 * @param driveInfo the drive as read, null when it could not be read (see {@link #info()})
 */
public record DriveHealth(int controller, int number, State state, List<Integer> arrays, Smart smart,
        PhysicalDriveInfo driveInfo) {
    /**
     * Keeps the list immutable.
     *
     * @param controller the controller's index
     * @param number the physical drive number
     * @param state what the drive is
     * @param arrays its arrays
     * @param smart its SMART status
     * @param driveInfo the drive as read, or null (see {@link #info()})
     */
    public DriveHealth {
        arrays = List.copyOf(arrays);
    }

    /** What a physical drive is, and whether it works. */
    public enum State {
        /** A working member of an array. */
        MEMBER,
        /** A working spare for any array. */
        GLOBAL_SPARE,
        /** A working spare for one array. */
        DEDICATED_SPARE,
        /** Working and unused (free space, or no extent at all). */
        FREE,
        /** Failed. */
        FAILED,
        /** Listed by the controller but could not be read. */
        UNREADABLE;

        /**
         * The state as a lower-case word: "member", "global_spare", "dedicated_spare", "free", "failed",
         * "unreadable".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /** A drive's SMART status, as far as the library gives it. */
    public enum Smart {
        /** The drive has no SMART, or it was not read. */
        UNAVAILABLE,
        /** SMART is there but off. */
        DISABLED,
        /** SMART is on and predicts no failure. */
        OK,
        /** SMART predicts a failure of the drive. */
        PREDICTED_FAILURE;

        /**
         * The status as a lower-case word: "unavailable", "disabled", "ok", "predicted_failure".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /**
     * The drive as a reason names it: {@code controller 0 physical drive 3}.
     *
     * @return the words
     */
    public String label() {
        return "controller " + controller + " physical drive " + number;
    }

    /**
     * {@link #driveInfo()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<PhysicalDriveInfo> info() {
        return Optional.ofNullable(driveInfo);
    }
}
