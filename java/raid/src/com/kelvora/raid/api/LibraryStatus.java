package com.kelvora.raid.api;

import java.util.Optional;

/**
 * The statuses of the replacement RAID library that simulates a machine
 * ({@code libvormex.so} of the simulator package), with what each means. A
 * peer method passes such a status through as its result
 * ({@link RaidException#status()}), and {@link RaidException#kind()} reads
 * it.
 *
 * <p>These are the simulating library's, not the maker's: the maker's
 * library documents only that 0 is success and any other status a failure,
 * and the same numbers may mean something else there. Code that must also
 * run against the maker's library should not rely on them.
 */
public enum LibraryStatus {
    /** No library session is open. */
    NO_SESSION(0x2001, "no open library session"),
    /** The initialisation block was not recognised. */
    BAD_INITIALIZATION(0x2002, "initialization block not recognised"),
    /** The machine description could not be read or is malformed. */
    BAD_MACHINE(0x2003, "machine description unreadable or malformed"),
    /** No controller has the index asked for. */
    NO_CONTROLLER(0x2004, "no such controller"),
    /** No drive, array, extent, enclosure or battery has the number asked for. */
    NO_OBJECT(0x2005, "no such drive, array, extent, enclosure or battery"),
    /** The request names values the library does not take. */
    BAD_REQUEST(0x2006, "request not valid"),
    /** A record handed in is smaller than the library needs. */
    RECORD_TOO_SMALL(0x2007, "record too small"),
    /** The library does not do this. */
    NOT_SUPPORTED(0x2008, "not supported"),
    /** What is asked for is in use by another array or operation. */
    BUSY(0x2009, "busy: in use by another array or operation"),
    /** The object's present state does not allow it. */
    WRONG_STATE(0x200A, "not possible in the object's present state"),
    /** The state file could not be used (the library says why on its error stream). */
    STATE_FILE(0x200B, "the state file could not be used; the line above says why"),
    /** The library ran out of memory. */
    OUT_OF_MEMORY(0x200C, "the library ran out of memory"),
    /** Something unexpected failed inside the library. */
    INTERNAL(0x200D, "an unexpected failure inside the library"),
    /** The library that {@code VORMEX_FORWARD} names, to which calls are forwarded, could not be loaded. */
    FORWARD_LIBRARY(0x2010, "the library VORMEX_FORWARD names could not be loaded"),
    /**
     * The call is not the one the capture that {@code VORMEX_REPLAY} replays
     * holds next, or the capture cannot be replayed (the library says where
     * on its error stream).
     */
    REPLAY_MISMATCH(0x2011, "not the call the replayed capture holds next; the line above says where");

    private final int code;
    private final String meaning;

    LibraryStatus(int code, String meaning) {
        this.code = code;
        this.meaning = meaning;
    }

    /**
     * The status as the library answers it.
     *
     * @return the code, 0x2001 to 0x200D, 0x2010 or 0x2011
     */
    public int code() {
        return code;
    }

    /**
     * What the status means, in words.
     *
     * @return the meaning, e.g. "not possible in the object's present state"
     */
    public String meaning() {
        return meaning;
    }

    /**
     * The status of a result code.
     *
     * @param code a result code or library status
     * @return the status, or empty for a code that is none of these
     */
    public static Optional<LibraryStatus> of(int code) {
        for (LibraryStatus s : values()) {
            if (s.code == code) {
                return Optional.of(s);
            }
        }
        return Optional.empty();
    }
}
