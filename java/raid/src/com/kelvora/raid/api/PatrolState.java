package com.kelvora.raid.api;

/**
 * The state of a physical drive's media patrol. {@link MediaPatrol} keeps
 * the library's code beside it ({@link MediaPatrol#stateCode()}), so that a
 * code none of these names, which reads as {@link #UNKNOWN}, is not lost.
 */
public enum PatrolState {
    /** No patrol has been started since the drive was reset (code 0). */
    NOT_RUNNING(0, "not running"),
    /** It runs (code 1). */
    RUNNING(1, "running"),
    /** It is paused (code 2). */
    PAUSED(2, "paused"),
    /** It was stopped before its end (code 3). */
    STOPPED(3, "stopped"),
    /** It came to its end (code 4). */
    FINISHED(4, "finished"),
    /** A code none of the others has; the record holding it keeps the code. */
    UNKNOWN(-1, "unknown");

    /** The named states by code; values() would copy its array at every read. */
    private static final PatrolState[] BY_CODE = {NOT_RUNNING, RUNNING, PAUSED, STOPPED, FINISHED};

    private final int code;
    private final String description;

    PatrolState(int code, String description) {
        this.code = code;
        this.description = description;
    }

    /**
     * The library's code of this state.
     *
     * @return 0 to 4, or -1 for {@link #UNKNOWN}
     */
    public int code() {
        return code;
    }

    /**
     * The state in words: "not running", "running", "paused", "stopped",
     * "finished" or "unknown".
     *
     * @return the words
     */
    public String description() {
        return description;
    }

    /**
     * The state of a library code.
     *
     * @param code the code
     * @return its state, {@link #UNKNOWN} for a code none has
     */
    public static PatrolState of(int code) {
        return code >= 0 && code < BY_CODE.length ? BY_CODE[code] : UNKNOWN;
    }

    static PatrolState agreeing(PatrolState given, int code) {
        PatrolState state = of(code);
        if (given != null && given != state) {
            throw new IllegalArgumentException("state " + given + " with the state code " + code + " (" + state + ")");
        }
        return state;
    }
}
