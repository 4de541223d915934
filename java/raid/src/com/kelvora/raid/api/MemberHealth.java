package com.kelvora.raid.api;

import java.util.OptionalInt;

/**
 * One member of an array and what it contributes.
 *
 * @param drive the member's physical drive number
 * @param extent the library's number of its extent in the array, empty when the drive or extent is not there
 * @param state what the member contributes
 */
public record MemberHealth(int drive, OptionalInt extent, State state) {
    /** What a member contributes to its array. */
    public enum State {
        /** Present, working and in step with the array (also the source of a rebuild). */
        SERVING,
        /**
         * The drive an unfinished rebuild writes onto: present and working, but
         * not yet holding the array's data.
         */
        REBUILD_TARGET,
        /** Its drive or its extent failed. */
        FAILED,
        /** The drive, or the array's extent on it, is not there. */
        MISSING,
        /** Its drive could not be read: its state is not known. */
        UNREADABLE;

        /**
         * The state as a lower-case word: "serving", "rebuild_target", "failed", "missing", "unreadable".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }
}
