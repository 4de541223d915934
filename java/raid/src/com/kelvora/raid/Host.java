package com.kelvora.raid;

import java.util.Collection;

/**
 * The machine as a whole: the library session and the list of RAID subsystems.
 *
 * <p>Loading this class loads the native bridge {@code libraidbridge.so}; the
 * other peer classes trigger that load through {@link #load()}. Every method
 * answers a result code, 0 for success; {@link ResultCode} spells them out.
 */
public final class Host {
    static {
        // Windows resolves the bridge's import of vormex.dll by name, from
        // the program's directory and PATH but not from the bridge's own
        // directory; loaded first from java.library.path, it is found there.
        if (System.getProperty("os.name", "").startsWith("Windows")) {
            System.loadLibrary("vormex");
        }
        System.loadLibrary("raidbridge");
    }

    private Host() {
    }

    /** Makes sure the native bridge is loaded; the class initialiser does the work. */
    static void load() {
    }

    /**
     * Opens the library session. Call once before any other peer method.
     *
     * @return 0 when the session is open, 1 when the library failed to initialise
     */
    public static native int apiInitiate();

    /**
     * Closes the library session opened by {@link #apiInitiate()}.
     *
     * @return the library's status, 0 for success
     */
    public static native int apiFinalize();

    /**
     * Lists the RAID subsystems: the controllers are grouped by subsystem
     * number and each number is added once, as decimal text (e.g. "33536").
     *
     * @param subsystems receives the subsystem numbers
     * @return 0 on success, 2 when the controllers could not be enumerated,
     *         otherwise the library's status
     */
    public static native int apiDiscover(Collection<String> subsystems);
}
