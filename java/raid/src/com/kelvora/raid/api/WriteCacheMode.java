package com.kelvora.raid.api;

/** Write cache modes of a logical drive, with the library's codes. */
public enum WriteCacheMode {
    /** No write cache. */
    OFF(0, "off"),
    /** Writes are reported done once on the drives. */
    WRITE_THROUGH(1, "write-through"),
    /** Writes are reported done once in the controller's cache. */
    WRITE_BACK(4, "write-back"),
    /** The controller switches between the two itself. */
    AUTO(8, "auto");

    private final int code;
    private final String userName;

    WriteCacheMode(int code, String userName) {
        this.code = code;
        this.userName = userName;
    }

    /**
     * The mode as users write it: "off", "write-through", "write-back" or "auto".
     *
     * @return the user's name
     */
    public String userName() {
        return userName;
    }

    /**
     * The mode a user names, in any letter case.
     *
     * @param name "off", "write-through", "write-back" or "auto"
     * @return the mode
     * @throws IllegalArgumentException for a name that is no mode
     */
    public static WriteCacheMode ofUserName(String name) {
        for (WriteCacheMode m : values()) {
            if (m.userName.equalsIgnoreCase(name.trim())) {
                return m;
            }
        }
        throw new IllegalArgumentException("no write cache mode " + name);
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
