package com.kelvora.raid.api;

/**
 * The bridge's typed reads: each makes the library calls of one object's peer
 * read and answers their statuses and records in one array, laid out as
 * {@link Layout} gives it. Nothing here interprets the bytes.
 */
final class NativeReads {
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

    /** The controller snapshot of controller {@code controller} in subsystem {@code subsystem}. */
    static native byte[] controller(int subsystem, int controller);

    /**
     * The logical drive snapshot; with {@code progress} the four progress
     * records too, each read after a wait of 100 ms as the peer read waits.
     */
    static native byte[] logicalDrive(int controller, int drive, boolean progress);

    /** The event log of controller {@code controller}, with the library's own time stamps. */
    static native byte[] events(int controller);

    /** The enclosure snapshot of enclosure {@code enclosure} of controller {@code controller}. */
    static native byte[] enclosure(int controller, int enclosure);

    /** The physical drive snapshot of drive {@code drive} of controller {@code controller}. */
    static native byte[] physicalDrive(int controller, int drive);

    /** The battery snapshot of controller {@code controller}. */
    static native byte[] battery(int controller);
}
