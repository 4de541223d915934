package com.kelvora.raid.api;

/**
 * The kind of a redundancy check, handed to the controller as the byte the
 * check is started with. {@link #CHECK} (0) is the one every controller
 * takes, and what the library starts when no kind is given; the other codes
 * are the controller's own: the simulating library brings the redundancy up
 * to date for every kind but 0 (a synchronisation, which the logical drive
 * then reports), which is {@link #SYNCHRONIZE}. Any code 0 to 255 can be
 * named with {@link #of(int)}; {@link #named()} tells whether it is one of
 * the constants. A plain record of its code, so that it serialises as
 * {@code {"code":0}}.
 *
 * @param code the kind's byte, 0 to 255
 */
public record CheckKind(int code) {
    /** A redundancy check that only reads and compares (code 0, the default). */
    public static final CheckKind CHECK = new CheckKind(0);
    /** A check that also brings the redundancy up to date (code 1). */
    public static final CheckKind SYNCHRONIZE = new CheckKind(1);

    /**
     * Checks the code.
     *
     * @param code the kind's byte
     * @throws IllegalArgumentException for a code outside 0 to 255
     */
    public CheckKind {
        Settings.byteValue("the check kind", code);
    }

    /**
     * The kind of a code.
     *
     * @param code 0 to 255
     * @return the kind, one of the constants for their codes
     * @throws IllegalArgumentException for a code outside 0 to 255
     */
    public static CheckKind of(int code) {
        return code == 0 ? CHECK : code == 1 ? SYNCHRONIZE : new CheckKind(code);
    }

    /**
     * Whether the code is one of the constants'.
     *
     * @return true for 0 and 1
     */
    public boolean named() {
        return code <= 1;
    }

    /**
     * The kind in words: "check", "synchronize" or "check kind" with its code.
     *
     * @return the words
     */
    public String description() {
        return code == 0 ? "check" : code == 1 ? "synchronize" : "check kind " + code;
    }
}
