package com.kelvora.bench;

import com.sun.jna.Native;
import com.sun.jna.Pointer;

/**
 * The RAID library's functions as JNA's direct mapping binds them, every
 * buffer passed as a {@link Pointer} into native memory the caller keeps: the
 * fastest way JNA offers (a {@code byte[]} or {@code int[]} argument is
 * copied into native memory and back on every call).
 */
final class Vormex {
    static {
        Native.register("vormex");
    }

    private Vormex() {
    }

    static native int i2_getControllerInfo(short ctrl, short z16, int z32, Pointer query, Pointer record, int size);

    static native int i2_getDriverInfo(short ctrl, short z16, int z32, Pointer record);

    static native int i2_getControllerSettings(short ctrl, short z16, int z32, Pointer query, Pointer record,
            int size);

    static native int i2_getBuzzerStatus(short ctrl, short z16, int z32, Pointer flag, int size);

    static native int i2_getIgnoreEventList(Pointer list, int size);

    static native int i2_getPortALPE(byte port, Pointer value, int size);

    static native int i2_getPortHotPlug(byte port, Pointer value, int size);

    static native int i2_getDataTransferSpeedTX(short ctrl, short z16, int z32, Pointer value, int size);

    static native int i2_getBatteryInfo(short ctrl, short z16, int z32, Pointer target, Pointer record, int size);
}
