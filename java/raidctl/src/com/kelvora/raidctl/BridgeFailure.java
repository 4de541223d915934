package com.kelvora.raidctl;

import com.kelvora.raid.ResultCode;

/**
 * A bridge call that answered a result code other than success, or a bridge
 * that could not be loaded at all.
 */
final class BridgeFailure extends RuntimeException {
    private static final long serialVersionUID = 1L;

    private final int code;

    BridgeFailure(String what, int code) {
        super(what + ": result code " + ResultCode.format(code));
        this.code = code;
    }

    BridgeFailure(String message) {
        super(message);
        this.code = -1;
    }

    /** The bridge's result code, or -1 when the bridge never answered. */
    int code() {
        return code;
    }

    /** Throws when {@code code} is not success. */
    static void check(String what, int code) {
        if (code != ResultCode.SUCCESS) {
            throw new BridgeFailure(what, code);
        }
    }
}
