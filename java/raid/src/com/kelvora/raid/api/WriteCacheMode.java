package com.kelvora.raid.api;

/** Write cache modes of a logical drive, with the library's codes. */
public enum WriteCacheMode {
    /** No write cache. */
    OFF(0),
    /** Writes are reported done once on the drives. */
    WRITE_THROUGH(1),
    /** Writes are reported done once in the controller's cache. */
    WRITE_BACK(4),
    /** The controller switches between the two itself. */
    AUTO(8);

    private final int code;

    WriteCacheMode(int code) {
        this.code = code;
    }

    /**
     * The library's code: 0, 1, 4 or 8.
     *
     * @return the code
     */
    public int code() {
        return code;
    }

    /**
     * The mode of a code; codes the library does not define read as {@link #OFF}.
     *
     * @param code the library's code
     * @return the mode
     */
    public static WriteCacheMode ofCode(int code) {
        for (WriteCacheMode m : values()) {
            if (m.code == code) {
                return m;
            }
        }
        return OFF;
    }
}
