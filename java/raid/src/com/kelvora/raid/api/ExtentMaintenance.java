package com.kelvora.raid.api;

/** What is being done to an extent, with the codes the peer read gives. */
public enum ExtentMaintenance {
    /** Nothing. */
    NONE(0),
    /** Being rebuilt. */
    REBUILDING(1),
    /** Failed. */
    FAILED(2),
    /** Being synchronised. */
    SYNCHRONIZING(3),
    /** Being initialised. */
    INITIALIZING(4),
    /** Under media patrol. */
    PATROLLING(5);

    private final int code;

    ExtentMaintenance(int code) {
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
     * What is being done, as a listing words it: "" for nothing, else
     * "rebuilding", "failed", "synchronizing", "initializing" or
     * "media patrol".
     *
     * @return the words, empty for {@link #NONE}
     */
    public String description() {
        switch (this) {
            case REBUILDING:
                return "rebuilding";
            case FAILED:
                return "failed";
            case SYNCHRONIZING:
                return "synchronizing";
            case INITIALIZING:
                return "initializing";
            case PATROLLING:
                return "media patrol";
            default:
                return "";
        }
    }
}
