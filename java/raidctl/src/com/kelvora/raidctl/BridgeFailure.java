package com.kelvora.raidctl;

import java.util.Map;

import com.kelvora.raid.ResultCode;

/**
 * A bridge call that answered a result code other than success, or a bridge
 * that could not be loaded at all. Main prints the message and exits with
 * {@link Main#EXIT_FAILURE}.
 */
final class BridgeFailure extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** The result code the bridge or the library answered, or -1 when there was none. */
    private final int code;

    BridgeFailure(String message) {
        this(message, -1, null);
    }

    BridgeFailure(String what, int code) {
        this(what + ": result code " + format(code), code, null);
    }

    private BridgeFailure(String message, int code, Void unused) {
        super(message);
        this.code = code;
    }

    /** A failure whose message is given whole, with the code that caused it. */
    static BridgeFailure withCode(String message, int code) {
        return new BridgeFailure(message, code, null);
    }

    /** The result code, or -1 when the failure had none (a bridge that did not load). */
    int code() {
        return code;
    }

    /** Statuses of the replacement RAID library that simulates a machine, in words. */
    private static final Map<Integer, String> SIMULATED = Map.ofEntries(
            Map.entry(0x2001, "no open library session"),
            Map.entry(0x2002, "initialization block not recognised"),
            Map.entry(0x2003, "machine description unreadable or malformed"),
            Map.entry(0x2004, "no such controller"),
            Map.entry(0x2005, "no such drive, array, extent, enclosure or battery"),
            Map.entry(0x2006, "request not valid"),
            Map.entry(0x2007, "record too small"),
            Map.entry(0x2008, "not supported"),
            Map.entry(0x2009, "busy: in use by another array or operation"),
            Map.entry(0x200A, "not possible in the object's present state"),
            Map.entry(0x200B, "the state file could not be used; the line above says why"),
            Map.entry(0x200C, "the library ran out of memory"),
            Map.entry(0x200D, "an unexpected failure inside the library"));

    /**
     * A result code with its meaning, e.g. "17 (battery information
     * unreadable)" or "8202 (library status 0x200A: not possible in the
     * object's present state)".
     */
    static String format(int code) {
        String words = SIMULATED.get(code);
        String meaning = ResultCode.describe(code);
        return code + " (" + meaning + (words != null && meaning.startsWith("library status") ? ": " + words : "")
                + ")";
    }

    /** Throws when {@code code} is not success. */
    static void check(String what, int code) {
        if (code != ResultCode.SUCCESS) {
            throw new BridgeFailure(what, code);
        }
    }
}
