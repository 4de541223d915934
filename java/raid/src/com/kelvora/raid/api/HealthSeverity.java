package com.kelvora.raid.api;

/**
 * How bad a health finding is, and so how bad the machine is: the worst of
 * its findings. The order of precedence is {@link #CRITICAL}, then
 * {@link #WARNING}, then {@link #UNKNOWN}, then {@link #OK}: an array known
 * to be offline outranks a controller that could not be read, and a known
 * degradation outranks not knowing.
 */
public enum HealthSeverity {
    /** Nothing at risk. */
    OK(0, 0),
    /** Redundancy reduced, a drive failed, no spare left, a reading out of its limits. */
    WARNING(1, 1),
    /** An array offline or failed: data cannot be reached. */
    CRITICAL(2, 2),
    /** Something could not be read: its health is not known. */
    UNKNOWN(3, 4);

    private final int pluginStatus;
    private final int exitBit;

    HealthSeverity(int pluginStatus, int exitBit) {
        this.pluginStatus = pluginStatus;
        this.exitBit = exitBit;
    }

    /**
     * The status a monitoring plugin exits with: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
     *
     * @return 0 to 3
     */
    public int pluginStatus() {
        return pluginStatus;
    }

    /**
     * The bit this severity sets in an exit status mask: 0 for OK, 1 for a
     * warning (degraded), 2 for critical (offline or failed), 4 for unknown
     * (could not be read).
     *
     * @return 0, 1, 2 or 4
     */
    public int exitBit() {
        return exitBit;
    }

    private int rank() {
        switch (this) {
            case CRITICAL:
                return 3;
            case WARNING:
                return 2;
            case UNKNOWN:
                return 1;
            default:
                return 0;
        }
    }

    /**
     * Whether this severity outranks another.
     *
     * @param other the other severity
     * @return true when this one takes precedence
     */
    public boolean worseThan(HealthSeverity other) {
        return rank() > other.rank();
    }

    /**
     * The worse of two severities.
     *
     * @param a one severity
     * @param b another
     * @return the one that takes precedence
     */
    public static HealthSeverity worst(HealthSeverity a, HealthSeverity b) {
        return b.worseThan(a) ? b : a;
    }

    /**
     * The severity as a lower-case word: "ok", "warning", "critical" or "unknown".
     *
     * @return the word
     */
    public String word() {
        return name().toLowerCase(java.util.Locale.ROOT);
    }
}
