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

    /**
     * The use as a listing words it: "free", "in logical drive",
     * "dedicated spare of logical drive", "global spare", "not valid" or
     * "unassigned"; the two that serve one array are followed by its number.
     *
     * @return the words
     */
    public String description() {
        switch (this) {
            case FREE:
                return "free";
            case IN_ARRAY:
                return "in logical drive";
            case DEDICATED_SPARE:
                return "dedicated spare of logical drive";
            case SPARE:
                return "global spare";
            case INVALID:
                return "not valid";
            default:
                return "unassigned";
        }
    }

    /**
     * Whether the extent serves one array, the one its array id names: as
     * a member or as the array's dedicated spare.
     *
     * @return true for {@link #IN_ARRAY} and {@link #DEDICATED_SPARE}
     */
    public boolean servesArray() {
        return this == IN_ARRAY || this == DEDICATED_SPARE;
    }
}
