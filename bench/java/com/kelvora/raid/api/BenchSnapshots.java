package com.kelvora.raid.api;

/**
 * The bridge's controller snapshot and the typed API's decoder, reached from
 * the benchmark (which lives in the typed API's package for them only).
 */
public final class BenchSnapshots {
    private BenchSnapshots() {
    }

    /** A copy of the snapshot the bridge writes for the controller: what the decoding case decodes. */
    public static byte[] bridgeSnapshot(int subsystem, int controller) {
        byte[] snapshot = NativeReads.controllerSnapshot(subsystem, controller);
        return snapshot == null ? null : snapshot.clone();
    }

    /** Decodes a snapshot as {@code RaidController.info()} does. */
    public static ControllerInfo decode(byte[] snapshot) {
        return Snapshots.controller(snapshot);
    }
}
