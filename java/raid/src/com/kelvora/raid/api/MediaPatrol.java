package com.kelvora.raid.api;

/**
 * The media patrol of a drive.
 *
 * @param state the library's patrol state, 1 to 4, or 0 for any other
 * @param progress the progress as the library gives it
 * @param startTime when it started, in seconds since 1970, or 0
 * @param lastResumeTime when it was last resumed, in seconds since 1970, or 0
 * @param watermark how far it has come, as the library gives it
 * @param loops the loops completed
 * @param errors the errors found
 */
public record MediaPatrol(int state, int progress, long startTime, long lastResumeTime, long watermark, int loops,
        int errors) {
    /**
     * The state in words: "not running", "running", "paused", "stopped" or
     * "finished" for states 0 to 4.
     *
     * @return the words
     */
    public String stateDescription() {
        switch (state) {
            case 1:
                return "running";
            case 2:
                return "paused";
            case 3:
                return "stopped";
            case 4:
                return "finished";
            default:
                return "not running";
        }
    }

    /**
     * Whether a patrol has been started and not been reset: any state but 0.
     *
     * @return true when {@link #state()} is not 0
     */
    public boolean started() {
        return state != 0;
    }
}
