package com.kelvora.raid.api;

/**
 * The state of a logical drive's background operation, from the state byte
 * of its progress record. {@link BackgroundActivity} keeps the byte beside
 * it ({@link BackgroundActivity#stateCode()}), so that a code none of these
 * names, which reads as {@link #UNKNOWN}, is not lost.
 */
public enum ActivityState {
    /** Nothing runs (code 0). */
    NONE(0, "not running"),
    /** It runs (code 1). */
    RUNNING(1, "running"),
    /** It is paused (code 2). */
    PAUSED(2, "paused"),
    /** A code none of the others has; the record holding it keeps the code. */
    UNKNOWN(-1, "unknown");

    private final int code;
    private final String description;

    ActivityState(int code, String description) {
        this.code = code;
        this.description = description;
    }

    /**
     * The state byte this state stands for.
     *
     * @return 0 to 2, or -1 for {@link #UNKNOWN}
     */
    public int code() {
        return code;
    }

    /**
     * The state in words: "not running", "running", "paused" or "unknown".
     *
     * @return the words
     */
    public String description() {
        return description;
    }

    /**
     * The state of a state byte.
     *
     * @param code the byte
     * @return its state, {@link #UNKNOWN} for a code none has
     */
    public static ActivityState of(int code) {
        switch (code) {
            case 0:
                return NONE;
            case 1:
                return RUNNING;
            case 2:
                return PAUSED;
            default:
                return UNKNOWN;
        }
    }

    /** The state a record holds beside its code: the code's, and a state given must agree with it. */
    static ActivityState agreeing(ActivityState given, int code) {
        ActivityState state = of(code);
        if (given != null && given != state) {
            throw new IllegalArgumentException("state " + given + " with the state code " + code + " (" + state + ")");
        }
        return state;
    }
}
