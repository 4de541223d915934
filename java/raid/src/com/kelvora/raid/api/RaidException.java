package com.kelvora.raid.api;

import com.kelvora.raid.ResultCode;

/**
 * A request the RAID library or the bridge refused, or an answer that could
 * not be read. {@link #code()} is the result code the peer method would
 * have answered (see {@link ResultCode}); the message puts it in words.
 */
public final class RaidException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** The code of an answer whose records do not hold what they must. */
    public static final int MALFORMED_ANSWER = -2;

    /** The result code. */
    private final int code;

    /**
     * An exception for a result code.
     *
     * @param code the result code or library status
     * @param what what was asked, for the message
     */
    public RaidException(int code, String what) {
        super(what + ": " + (code == MALFORMED_ANSWER ? "the library's answer is malformed" : ResultCode.format(code)));
        this.code = code;
    }

    /**
     * The result code: a code of {@link ResultCode}, a library status, or
     * {@link #MALFORMED_ANSWER}.
     *
     * @return the code
     */
    public int code() {
        return code;
    }
}
