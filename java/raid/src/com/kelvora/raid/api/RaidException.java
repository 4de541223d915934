package com.kelvora.raid.api;

import com.kelvora.raid.ResultCode;
import java.util.Optional;

/**
 * A request the RAID library or the bridge refused, or an answer that could
 * not be read. {@link #kind()} says what went wrong in terms a caller acts
 * on; {@link #status()} is the raw number, {@link #source()} whose number it
 * is, and {@link #method()} the peer method that answered it (when the
 * number alone is ambiguous, the method decides its kind). The message puts
 * the meaning in words and gives the number.
 *
 * <p>A refusal of a change or action is also logged, at level
 * {@code DEBUG}, to the {@link System.Logger} named
 * {@code com.kelvora.raid.api}, with the exception's message.
 *
 * <h2>Where the numbers come from</h2>
 *
 * <ul>
 * <li>The bridge's own result codes ({@link ResultCode}, 1 to 256): fixed,
 * whatever library is behind the bridge.</li>
 * <li>Statuses passed on from the RAID library. The maker's library
 * documents one rule only: 0 is success and anything else a failure. The
 * replacement library that simulates a machine answers the statuses of
 * {@link LibraryStatus}; this class reads them into kinds (busy, wrong
 * state, not found ...), and names them in messages as the simulating
 * library's. Behind the maker's library the same numbers may mean something
 * else: code meant for it should treat every library status as
 * {@link Kind#LIBRARY_FAILURE} or read only {@link #isLibraryStatus()}.</li>
 * <li>{@link #MALFORMED_ANSWER}: the answer's records do not hold what they
 * must (this API's own).</li>
 * </ul>
 */
public final class RaidException extends RuntimeException {
    private static final long serialVersionUID = 2L;

    /** The code of an answer whose records do not hold what they must. */
    public static final int MALFORMED_ANSWER = -2;

    /** What went wrong, as a caller acts on it. */
    public enum Kind {
        /** No library session is open (the simulating library's 0x2001). */
        NO_SESSION,
        /** The controller, drive, array, extent, enclosure or battery asked for does not exist. */
        NOT_FOUND,
        /**
         * The object's records could not be read; the bridge is not told
         * why (a missing object is the usual reason, a failing one another).
         */
        UNREADABLE,
        /** What is asked for is in use by another array or operation. */
        BUSY,
        /** The object's present state does not allow it. */
        WRONG_STATE,
        /**
         * The request was refused as such: an unknown action or key, a
         * missing or invalid parameter, a name the record cannot hold.
         */
        REFUSED,
        /** The library does not do this. */
        NOT_SUPPORTED,
        /** The answer's records do not hold what they must. */
        MALFORMED,
        /** The library session could not be opened, or the controllers not enumerated. */
        INITIALISATION_FAILED,
        /**
         * The library failed, for a reason the status does not tell this
         * API: any status the simulating library does not define, and its
         * own failures (state file, memory, internal).
         */
        LIBRARY_FAILURE
    }

    /** Whose number {@link #status()} is. */
    public enum Source {
        /** The bridge's own result code ({@link ResultCode}). */
        BRIDGE,
        /** A status the RAID library answered, passed on. */
        LIBRARY,
        /** This API found the answer malformed ({@link #MALFORMED_ANSWER}). */
        ANSWER
    }

    /** The raw number. */
    private final int status;
    /** The peer method that answered it, or null. */
    private final String method;
    /** The kind. */
    private final Kind kind;

    /**
     * An exception for a result code, its kind read without knowing the
     * method that answered it.
     *
     * @param code the result code or library status
     * @param what what was asked, for the message
     */
    public RaidException(int code, String what) {
        this(code, null, what);
    }

    /**
     * An exception for a result code answered by a peer method.
     *
     * @param code the result code or library status
     * @param method the peer method that answered it, e.g. "PhysicalDrive.apiSetAttribute", or null
     * @param what what was asked, for the message
     */
    public RaidException(int code, String method, String what) {
        super(what + ": " + describe(code, method));
        this.status = code;
        this.method = method;
        this.kind = kindOf(code, method);
    }

    /**
     * What went wrong.
     *
     * @return the kind
     */
    public Kind kind() {
        return kind;
    }

    /**
     * The raw number: a bridge result code, a library status or
     * {@link #MALFORMED_ANSWER}.
     *
     * @return the number
     */
    public int status() {
        return status;
    }

    /**
     * The raw number, as {@link #status()}: the result code the peer method
     * answered.
     *
     * @return the number
     */
    public int code() {
        return status;
    }

    /**
     * The peer method that answered the number.
     *
     * @return the method, e.g. "Controller.apiSetAttribute", or empty when
     *         none did (a typed read, or an answer found malformed)
     */
    public Optional<String> method() {
        return Optional.ofNullable(method);
    }

    /**
     * Whose number {@link #status()} is.
     *
     * @return the source
     */
    public Source source() {
        return sourceOf(status);
    }

    /**
     * Whether the number is a status the RAID library answered.
     *
     * @return true for {@link Source#LIBRARY}
     */
    public boolean isLibraryStatus() {
        return source() == Source.LIBRARY;
    }

    /**
     * The simulating library's status of the number, when it is one.
     *
     * @return the status, or empty for a bridge code, a malformed answer
     *         or a status the simulating library does not define
     */
    public Optional<LibraryStatus> libraryStatus() {
        return isLibraryStatus() ? LibraryStatus.of(status) : Optional.empty();
    }

    static Source sourceOf(int code) {
        if (code == MALFORMED_ANSWER) {
            return Source.ANSWER;
        }
        return isBridgeCode(code) ? Source.BRIDGE : Source.LIBRARY;
    }

    private static boolean isBridgeCode(int code) {
        switch (code) {
            case ResultCode.INITIALISATION_FAILED:
            case ResultCode.ENUMERATION_FAILED:
            case ResultCode.NO_CONTROLLER:
            case ResultCode.CONTROLLER_UNREADABLE:
            case ResultCode.PHYSICAL_DRIVE_UNREADABLE:
            case ResultCode.SETTINGS_OR_ACTION:
            case ResultCode.ENCLOSURE_UNREADABLE:
            case ResultCode.UNKNOWN_PHYSICAL_DRIVE_ACTION:
            case ResultCode.PHYSICAL_DRIVE_LIST_UNREADABLE:
            case ResultCode.UNKNOWN_LOGICAL_DRIVE_ACTION:
            case ResultCode.UNKNOWN_EXTENT_ACTION:
            case ResultCode.BATTERY_UNREADABLE:
            case ResultCode.UNRECOGNISED_KEY:
                return true;
            default:
                return false;
        }
    }

    static Kind kindOf(int code, String method) {
        switch (sourceOf(code)) {
            case ANSWER:
                return Kind.MALFORMED;
            case BRIDGE:
                switch (code) {
                    case ResultCode.INITIALISATION_FAILED:
                    case ResultCode.ENUMERATION_FAILED:
                        return Kind.INITIALISATION_FAILED;
                    case ResultCode.NO_CONTROLLER:
                        return Kind.NOT_FOUND;
                    case ResultCode.SETTINGS_OR_ACTION:
                        // The physical drive setter answers 8 when the
                        // settings record cannot be read; the others when
                        // they refuse the request.
                        return "PhysicalDrive.apiSetAttribute".equals(method) ? Kind.UNREADABLE : Kind.REFUSED;
                    case ResultCode.UNKNOWN_PHYSICAL_DRIVE_ACTION:
                    case ResultCode.UNKNOWN_LOGICAL_DRIVE_ACTION:
                    case ResultCode.UNKNOWN_EXTENT_ACTION:
                    case ResultCode.UNRECOGNISED_KEY:
                        return Kind.REFUSED;
                    default:
                        return Kind.UNREADABLE;
                }
            default:
                LibraryStatus s = LibraryStatus.of(code).orElse(null);
                if (s == null) {
                    return Kind.LIBRARY_FAILURE;
                }
                switch (s) {
                    case NO_SESSION:
                        return Kind.NO_SESSION;
                    case NO_CONTROLLER:
                    case NO_OBJECT:
                        return Kind.NOT_FOUND;
                    case BAD_REQUEST:
                        return Kind.REFUSED;
                    case NOT_SUPPORTED:
                        return Kind.NOT_SUPPORTED;
                    case BUSY:
                        return Kind.BUSY;
                    case WRONG_STATE:
                        return Kind.WRONG_STATE;
                    default:
                        return Kind.LIBRARY_FAILURE;
                }
        }
    }

    /**
     * The meaning of a number in words, with the number: "battery information
     * unreadable (bridge code 17)", "busy: in use by another array or
     * operation (the simulating library's status 0x2009, 8201)", "refused by
     * the library (library status 0x1234, 4660)".
     */
    static String describe(int code, String method) {
        switch (sourceOf(code)) {
            case ANSWER:
                return "the library's answer is malformed";
            case BRIDGE:
                String words = code == ResultCode.SETTINGS_OR_ACTION && method != null
                        ? ("PhysicalDrive.apiSetAttribute".equals(method) ? "settings record unreadable"
                                : "unknown action, missing parameter or name refused")
                        : ResultCode.describe(code);
                return words + " (bridge code " + code + (method == null ? "" : " of " + method) + ")";
            default:
                String hex = String.format("0x%X", code);
                return LibraryStatus.of(code)
                        .map(s -> s.meaning() + " (the simulating library's status " + hex + ", " + code + ")")
                        .orElse("refused by the library (library status " + hex + ", " + code + ")");
        }
    }
}
