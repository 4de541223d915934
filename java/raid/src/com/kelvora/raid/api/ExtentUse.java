package com.kelvora.raid.api;

/** What an extent is used for, with the codes the peer read gives. */
public enum ExtentUse {
    /** Free space. */
    FREE(0),
    /** A member of an array. */
    IN_ARRAY(1),
    /** A spare dedicated to one array. */
    DEDICATED_SPARE(2),
    /** A spare for any array. */
    SPARE(3),
    /** An entry the library marks not valid. */
    INVALID(4),
    /** None of these. */
    OTHER(5);

    private final int code;

    ExtentUse(int code) {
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
}
