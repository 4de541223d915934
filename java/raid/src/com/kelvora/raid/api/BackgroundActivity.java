package com.kelvora.raid.api;

import java.time.Instant;
import java.util.OptionalInt;

/**
 * The background operation of a logical drive.
 *
 * @param kind what runs
 * @param state the state of its progress record ({@link ActivityState#NONE} when nothing runs;
 *        {@link ActivityState#UNKNOWN} for a code none names, which {@code stateCode} keeps)
 * @param stateCode the state byte of its progress record as the library gives it (0 when nothing runs)
 * @param startTime when it started, or null when the library gives no time (a field of 10000
 *        seconds since 1970 or less)
 * @param lastResumeTime when it was last resumed, or null when the library gives no time (10000
 *        or less, or 0xFFFFFFFF)
 * @param percent its progress in percent, from the same progress record as {@code state} and read
 *        with it, without the wait the progress keys give the controller (use
 *        {@link RaidLogicalDrive#infoWithProgress()} for the readings the peer's progress keys make;
 *        a synchronization reports the redundancy check's record, as "syncProgress" does); null
 *        when nothing runs (see {@link #progress()})
 */
public record BackgroundActivity(ActivityKind kind, ActivityState state, int stateCode, Instant startTime,
        Instant lastResumeTime, Integer percent) {
    /**
     * Checks that the state agrees with its code.
     *
     * @param kind what runs
     * @param state the state, or null for the state of {@code stateCode}
     * @param stateCode the state byte
     * @param startTime when it started, or null
     * @param lastResumeTime when it was last resumed, or null
     * @param percent its progress in percent, or null
     * @throws IllegalArgumentException when {@code state} is not the state of {@code stateCode}
     */
    public BackgroundActivity {
        state = ActivityState.agreeing(state, stateCode);
    }

    /**
     * Its progress in percent, when something runs.
     *
     * @return {@link #percent()}, empty when it is null
     */
    public OptionalInt progress() {
        return percent == null ? OptionalInt.empty() : OptionalInt.of(percent);
    }

    /**
     * The state in words: "running" for 1, "paused" for 2, otherwise
     * "state" with its code.
     *
     * @return the words
     */
    public String stateDescription() {
        return state == ActivityState.RUNNING || state == ActivityState.PAUSED ? state.description()
                : "state " + stateCode;
    }
}
