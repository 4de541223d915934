package com.kelvora.raidctl.model;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.LibraryStatus;

/**
 * A bridge call that answered a result code other than success, or a bridge
 * that could not be loaded at all: the run prints the message and exits
 * with {@link ExitStatus#FAILURE}.
 */
public final class BridgeFailure extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** The result code the bridge or the library answered, or -1 when there was none. */
    private final int code;

    public BridgeFailure(String message) {
        this(message, -1, null);
    }

    public BridgeFailure(String what, int code) {
        this(what + ": result code " + format(code), code, null);
    }

    private BridgeFailure(String message, int code, Void unused) {
        super(message);
        this.code = code;
    }

    /** A failure whose message is given whole, with the code that caused it. */
    public static BridgeFailure withCode(String message, int code) {
        return new BridgeFailure(message, code, null);
    }

    /** The result code, or -1 when the failure had none (a bridge that did not load). */
    public int code() {
        return code;
    }

    /**
     * A result code with its meaning, e.g. "17 (battery information
     * unreadable)" or "8202 (library status 0x200A: not possible in the
     * object's present state)".
     */
    public static String format(int code) {
        String words = LibraryStatus.of(code).map(LibraryStatus::meaning).orElse(null);
        String meaning = ResultCode.describe(code);
        return code + " (" + meaning + (words != null && meaning.startsWith("library status") ? ": " + words : "")
                + ")";
    }

    /** Throws when {@code code} is not success. */
    public static void check(String what, int code) {
        if (code != ResultCode.SUCCESS) {
            throw new BridgeFailure(what, code);
        }
    }
}
