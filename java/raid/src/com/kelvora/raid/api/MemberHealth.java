package com.kelvora.raid.api;

import java.util.List;
import java.util.Map;
import java.util.OptionalInt;
import java.util.Set;

/**
 * One member of an array and what it contributes.
 *
 * @param drive the member's physical drive number
 * @param extentNumber the library's number of its extent in the array, null when the drive or extent is not there (see {@link #extent()})
 * @param state what the member contributes
 */
public record MemberHealth(int drive, Integer extentNumber, State state) {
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

    /**
     * What each member of an array contributes, by the rules of the health
     * judgement, for a reader that has the array, its drives and the log at
     * hand but not a whole {@link ControllerReading}. While an array rebuilds
     * the library marks every member extent as rebuilding; the members the
     * rebuild writes onto (named by the log's rebuild-started event) are
     * {@link State#REBUILD_TARGET}, the others its sources and
     * {@link State#SERVING}; a rebuild whose targets the log does not name
     * (one in place) leaves every working member a target. After a rebuild
     * that was stopped, its targets stay {@link State#REBUILD_TARGET} while
     * the array is not online.
     *
     * @param array the logical drive
     * @param drives the physical drives read (others are missing, unless named unreadable)
     * @param unreadable the physical drives whose read failed
     * @param log the controller's event log, oldest first (empty when it could not be read)
     * @return the members, in the record's order
     */
    public static List<MemberHealth> of(LogicalDriveInfo array, List<PhysicalDriveInfo> drives, Set<Integer> unreadable,
            List<Event> log) {
        return HealthJudge.members(array,
                n -> drives.stream().filter(d -> d.number() == n).findFirst(),
                unreadable::contains, HealthJudge.LogFacts.of(log));
    }

    /**
     * The drives each array's latest rebuild writes onto, as the log's
     * rebuild-started events name them ("... onto physical drive 9, 12");
     * an empty list for a rebuild in place.
     *
     * @param log the controller's event log, oldest first
     * @return per logical drive number, the target drives of its latest rebuild
     */
    public static Map<Integer, List<Integer>> rebuildTargets(List<Event> log) {
        return Map.copyOf(HealthJudge.LogFacts.of(log).targets);
    }

    /**
     * {@link #extentNumber()}, when it is not null.
     *
     * @return the value, or empty
     */
    public OptionalInt extent() {
        return extentNumber == null ? OptionalInt.empty() : OptionalInt.of(extentNumber);
    }
}
