package com.kelvora.raid.api;

/** The background operation running on a logical drive, with the codes the peer read gives. */
public enum ActivityKind {
    /** Nothing runs. */
    NONE(0),
    /** A redundancy check. */
    REDUNDANCY_CHECK(1),
    /** A rebuild. */
    REBUILD(2),
    /** A migration or expansion. */
    MIGRATION(3),
    /** An initialisation. */
    INITIALIZATION(4),
    /** A synchronisation. */
    SYNCHRONIZATION(5);

    private final int code;

    ActivityKind(int code) {
        this.code = code;
    }

    /**
     * The code, 0 to 5.
     *
     * @return the code
     */
    public int code() {
        return code;
    }

    /**
     * The activity in words: "none", "redundancy check", "rebuild",
     * "migration", "initialization" or "synchronization".
     *
     * @return the words
     */
    public String description() {
        switch (this) {
            case REDUNDANCY_CHECK:
                return "redundancy check";
            case REBUILD:
                return "rebuild";
            case MIGRATION:
                return "migration";
            case INITIALIZATION:
                return "initialization";
            case SYNCHRONIZATION:
                return "synchronization";
            default:
                return "none";
        }
    }
}
