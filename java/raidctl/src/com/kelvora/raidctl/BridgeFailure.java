package com.kelvora.raidctl;

import com.kelvora.raid.ResultCode;

/**
 * A bridge call that answered a result code other than success, or a bridge
 * that could not be loaded at all. Main prints the message and exits with
 * {@link Main#EXIT_FAILURE}.
 */
final class BridgeFailure extends RuntimeException {
    private static final long serialVersionUID = 1L;

    BridgeFailure(String message) {
        super(message);
    }

    BridgeFailure(String what, int code) {
        this(what + ": result code " + ResultCode.format(code));
    }

    /** Throws when {@code code} is not success. */
    static void check(String what, int code) {
        if (code != ResultCode.SUCCESS) {
            throw new BridgeFailure(what, code);
        }
    }
}
