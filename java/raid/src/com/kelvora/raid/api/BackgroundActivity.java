package com.kelvora.raid.api;

/**
 * The background operation of a logical drive.
 *
 * @param kind what runs
 * @param state the state code of its progress record (0 when nothing runs)
 * @param startTime when it started, in seconds since 1970, or 0
 * @param lastResumeTime when it was last resumed, in seconds since 1970, or 0
 * @param progress its progress in percent, from the same progress record as
 *        {@code state} and read with it, without the wait the progress keys
 *        give the controller (use {@link RaidLogicalDrive#infoWithProgress()}
 *        for the readings the peer's progress keys make; a synchronization
 *        reports the redundancy check's record, as "syncProgress" does); -1
 *        when nothing runs
 */
public record BackgroundActivity(ActivityKind kind, int state, long startTime, long lastResumeTime, int progress) {
    /**
     * The state in words: "running" for 1, "paused" for 2, otherwise
     * "state" with its code.
     *
     * @return the words
     */
    public String stateDescription() {
        return state == 1 ? "running" : state == 2 ? "paused" : "state " + state;
    }
}
