package com.kelvora.raid.internal;

/**
 * The bridge's typed reads: each makes the library calls of one object's peer
 * read and answers their statuses and records in one array, laid out as
 * {@link Layout} gives it. Nothing here interprets the bytes.
 */
public final class NativeReads {
    static {
        try {
            // Loading the peer class Host loads the bridge.
            Class.forName("com.kelvora.raid.Host", true, NativeReads.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new LinkageError("com.kelvora.raid.Host is missing", e);
        }
    }

    private NativeReads() {
    }

    /**
     * Writes the controller snapshot of controller {@code controller} in
     * subsystem {@code subsystem} into {@code into}, from its start.
     *
     * @return the snapshot's size, or 0 when {@code into} is null or too
     *         short to hold it (nothing is written then)
     */
    public static native int controller(byte[] into, int subsystem, int controller);

    /**
     * Each thread's array for its controller reads: the snapshot is 2 KB,
     * and a controller is read far more often than anything else (a status
     * view polls it), so a read writes into the array of its thread instead
     * of making one.
     */
    private static final ThreadLocal<byte[]> CONTROLLER_SNAPSHOT =
            ThreadLocal.withInitial(() -> new byte[Layout.ControllerSnapshot.SIZE]);

    /**
     * The controller snapshot, in the calling thread's array: valid until the
     * thread's next controller read, so decode it before making another.
     *
     * @return the array, or null when the bridge wrote none
     */
    public static byte[] controllerSnapshot(int subsystem, int controller) {
        byte[] snapshot = CONTROLLER_SNAPSHOT.get();
        return controller(snapshot, subsystem, controller) == snapshot.length ? snapshot : null;
    }

    /**
     * The logical drive snapshot; with {@code progress} the four progress
     * records too, each read after a wait of 100 ms as the peer read waits.
     */
    public static native byte[] logicalDrive(int controller, int drive, boolean progress);

    /** The event log of controller {@code controller}, with the library's own time stamps. */
    public static native byte[] events(int controller);

    /** The enclosure snapshot of enclosure {@code enclosure} of controller {@code controller}. */
    public static native byte[] enclosure(int controller, int enclosure);

    /** The physical drive snapshot of drive {@code drive} of controller {@code controller}. */
    public static native byte[] physicalDrive(int controller, int drive);

    /** The battery snapshot of controller {@code controller}. */
    public static native byte[] battery(int controller);

    /**
     * Every controller whose information is readable, with its subsystem
     * number, in the library's order, from one pass over the controllers;
     * with the status the enumeration ended with.
     */
    public static native byte[] controllers();

    /**
     * Controller {@code controller}'s whole tree: its snapshot, its
     * battery's, and the snapshot of every logical drive (without progress
     * records), physical drive and enclosure it lists, with the listings'
     * statuses, from one call.
     */
    public static native byte[] tree(int subsystem, int controller);
}
