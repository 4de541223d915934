package com.kelvora.raid.api;

import com.kelvora.raid.internal.NativeReads;
import com.kelvora.raid.internal.Snapshots;

/**
 * The bridge's controller snapshot and the typed API's decoder, apart, for
 * the benchmark's pieces (both are internals of the jar, reached here on the
 * class path).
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
