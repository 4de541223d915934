package com.kelvora.raid.api;

import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;

/**
 * The health of one array (logical drive).
 *
 * @param controller the controller's index
 * @param number the logical drive number
 * @param name its name
 * @param raidLevel its RAID level, empty for a code no level has
 * @param state its state
 * @param members its members, in the record's order
 * @param redundancyLeft how many more drives may fail without losing data (0 for RAID 0 or an array
 *        already without redundancy); empty when it is not known (a member could not be read, a
 *        level the judgement does not know)
 * @param operation the background operation running or paused, when there is one
 * @param spares the physical drives that could replace a member: the array's dedicated spares and
 *        the global spares large enough, working ones only
 * @param info the logical drive as read
 */
public record ArrayHealth(int controller, int number, String name, Optional<RaidLevel> raidLevel, State state,
        List<MemberHealth> members, OptionalInt redundancyLeft, Optional<OperationProgress> operation,
        List<Integer> spares, LogicalDriveInfo info) {
    /**
     * Keeps the lists immutable.
     *
     * @param controller the controller's index
     * @param number the logical drive number
     * @param name its name
     * @param raidLevel its RAID level
     * @param state its state
     * @param members its members
     * @param redundancyLeft how many more drives may fail
     * @param operation the background operation
     * @param spares the spares that could replace a member
     * @param info the logical drive as read
     */
    public ArrayHealth {
        members = List.copyOf(members);
        spares = List.copyOf(spares);
    }

    /** The state of an array. */
    public enum State {
        /** Every member serves: full redundancy. */
        OPTIMAL,
        /** Redundancy reduced: a member failed, is missing or has not been rebuilt; nothing rebuilds it. */
        DEGRADED,
        /** Redundancy reduced and a rebuild running (or paused) to restore it. */
        REBUILDING,
        /** Too many members lost: the data cannot be reached. */
        OFFLINE,
        /** The library gives a state the judgement does not know. */
        UNKNOWN;

        /**
         * The state as a lower-case word: "optimal", "degraded", "rebuilding", "offline", "unknown".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /**
     * The array as a reason names it: {@code controller 0 logical drive 1 "Data"}.
     *
     * @return the words
     */
    public String label() {
        return "controller " + controller + " logical drive " + number + (name.isEmpty() ? "" : " \"" + name + "\"");
    }

    /**
     * The members in a state.
     *
     * @param s the state
     * @return their drive numbers, in member order
     */
    public List<Integer> membersIn(MemberHealth.State s) {
        return members.stream().filter(m -> m.state() == s).map(MemberHealth::drive).toList();
    }
}
