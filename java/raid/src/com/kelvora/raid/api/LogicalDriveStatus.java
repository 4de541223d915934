package com.kelvora.raid.api;

/** The state of a logical drive, with the codes the peer read gives. */
public enum LogicalDriveStatus {
    /** Neither online, critical nor offline. */
    UNKNOWN(0),
    /** All members working. */
    ONLINE(1),
    /** Redundancy lost: a member failed, the data is still there. */
    CRITICAL(2),
    /** Too many members failed: the data cannot be reached. */
    OFFLINE(3);

    private final int code;

    LogicalDriveStatus(int code) {
        this.code = code;
    }

    /**
     * The code: 0 unknown, 1 online, 2 critical, 3 offline.
     *
     * @return the code
     */
    public int code() {
        return code;
    }

    /**
     * The status in words: "unknown", "online", "critical" or "offline".
     *
     * @return the words
     */
    public String description() {
        return name().toLowerCase(java.util.Locale.ROOT);
    }
}
