package com.kelvora.raid.api;

import java.time.Instant;

/**
 * The media patrol of a drive.
 *
 * @param state the patrol's state ({@link PatrolState#UNKNOWN} for a code none names, which
 *        {@code stateCode} keeps)
 * @param stateCode the library's patrol state code as it gives it
 * @param progress the progress as the library gives it
 * @param startTime when it started, or null when the library gives no time (a field of 10000
 *        seconds since 1970 or less, or one above 0x7FFFFFFF)
 * @param lastResumeTime when it was last resumed, or null when the library gives no time
 * @param watermark how far it has come, as the library gives it
 * @param loops the loops completed
 * @param errors the errors found
 */
public record MediaPatrol(PatrolState state, int stateCode, int progress, Instant startTime, Instant lastResumeTime,
        long watermark, int loops, int errors) {
    /**
     * Checks that the state agrees with its code.
     *
     * @param state the state, or null for the state of {@code stateCode}
     * @param stateCode the library's code
     * @param progress the progress
     * @param startTime when it started, or null
     * @param lastResumeTime when it was last resumed, or null
     * @param watermark how far it has come
     * @param loops the loops completed
     * @param errors the errors found
     * @throws IllegalArgumentException when {@code state} is not the state of {@code stateCode}
     */
    public MediaPatrol {
        state = PatrolState.agreeing(state, stateCode);
    }

    /**
     * The state in words: "not running", "running", "paused", "stopped" or
     * "finished"; a code none of them has reads "not running", as the peer's
     * "patrolState" gives it 0.
     *
     * @return the words
     */
    public String stateDescription() {
        return state == PatrolState.UNKNOWN ? PatrolState.NOT_RUNNING.description() : state.description();
    }

    /**
     * Whether a patrol has been started and not been reset: any state but
     * {@link PatrolState#NOT_RUNNING} and {@link PatrolState#UNKNOWN}.
     *
     * @return true when it runs, is paused, stopped or finished
     */
    public boolean started() {
        return state != PatrolState.NOT_RUNNING && state != PatrolState.UNKNOWN;
    }
}
