package com.kelvora.raid.api;

/**
 * The state of a battery backup unit: the codes the simulating library
 * gives its battery (the maker's library documents no battery states of
 * its own). {@link BatteryInfo} keeps the code beside it
 * ({@link BatteryInfo#stateCode()}), so that a code none of these names,
 * which reads as {@link #UNKNOWN}, is not lost.
 */
public enum BatteryState {
    /** Charged and ready (code 0). */
    READY(0, "ready"),
    /** Charging (code 1). */
    CHARGING(1, "charging"),
    /** Discharging (code 2). */
    DISCHARGING(2, "discharging"),
    /** Failed (code 3). */
    FAILED(3, "failed"),
    /** A code none of the others has; the record holding it keeps the code. */
    UNKNOWN(-1, "unknown");

    /** The named states by code; values() would copy its array at every read. */
    private static final BatteryState[] BY_CODE = {READY, CHARGING, DISCHARGING, FAILED};

    private final int code;
    private final String description;

    BatteryState(int code, String description) {
        this.code = code;
        this.description = description;
    }

    /**
     * The state code this state stands for.
     *
     * @return 0 to 3, or -1 for {@link #UNKNOWN}
     */
    public int code() {
        return code;
    }

    /**
     * The state in words: "ready", "charging", "discharging", "failed" or "unknown".
     *
     * @return the words
     */
    public String description() {
        return description;
    }

    /**
     * The state of a state code.
     *
     * @param code the code, 0 to 127
     * @return its state, {@link #UNKNOWN} for a code none has
     */
    public static BatteryState of(int code) {
        return code >= 0 && code < BY_CODE.length ? BY_CODE[code] : UNKNOWN;
    }

    static BatteryState agreeing(BatteryState given, int code) {
        BatteryState state = of(code);
        if (given != null && given != state) {
            throw new IllegalArgumentException("state " + given + " with the state code " + code + " (" + state + ")");
        }
        return state;
    }
}
