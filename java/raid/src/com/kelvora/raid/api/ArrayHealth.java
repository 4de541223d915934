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
 * @param level its RAID level, null for a code no level has (see {@link #raidLevel()})
 * @param state its state
 * @param members its members, in the record's order
 * @param drivesThatMayFail how many more drives may fail without losing data (0 for RAID 0 or an array
 *        already without redundancy); null when it is not known (a member could not be read, a
 *        level the judgement does not know) (see {@link #redundancyLeft()})
 * @param runningOperation the background operation running or paused, when there is one, or null (see {@link #operation()})
 * @param spares the physical drives that could replace a member: the array's dedicated spares and
 *        the global spares large enough, working ones only
 * @param info the logical drive as read
 */
public record ArrayHealth(int controller, int number, String name, RaidLevel level, State state,
        List<MemberHealth> members, Integer drivesThatMayFail, OperationProgress runningOperation,
        List<Integer> spares, LogicalDriveInfo info) {
    /**
     * Keeps the lists immutable.
     *
     * @param controller the controller's index
     * @param number the logical drive number
     * @param name its name
     * @param level its RAID level, or null (see {@link #raidLevel()})
     * @param state its state
     * @param members its members
     * @param drivesThatMayFail how many more drives may fail, or null (see {@link #redundancyLeft()})
     * @param runningOperation the background operation, or null (see {@link #operation()})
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

    /**
     * {@link #level()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<RaidLevel> raidLevel() {
        return Optional.ofNullable(level);
    }

    /**
     * {@link #drivesThatMayFail()}, when it is not null.
     *
     * @return the value, or empty
     */
    public OptionalInt redundancyLeft() {
        return drivesThatMayFail == null ? OptionalInt.empty() : OptionalInt.of(drivesThatMayFail);
    }

    /**
     * {@link #runningOperation()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<OperationProgress> operation() {
        return Optional.ofNullable(runningOperation);
    }
}
