package com.kelvora.bench;

import com.sun.jna.Native;

/** The RAID library's functions as JNA's direct mapping binds them. */
final class Vormex {
    static {
        Native.register("vormex");
    }

    private Vormex() {
    }

    static native int i2_getControllerInfo(short ctrl, short z16, int z32, byte[] query, byte[] record, int size);

    static native int i2_getDriverInfo(short ctrl, short z16, int z32, byte[] record);

    static native int i2_getControllerSettings(short ctrl, short z16, int z32, byte[] query, byte[] record,
            int size);

    static native int i2_getBuzzerStatus(short ctrl, short z16, int z32, byte[] flag, int size);

    static native int i2_getIgnoreEventList(int[] list, int size);

    static native int i2_getPortALPE(byte port, int[] value, int size);

    static native int i2_getPortHotPlug(byte port, int[] value, int size);

    static native int i2_getDataTransferSpeedTX(short ctrl, short z16, int z32, int[] value, int size);

    static native int i2_getBatteryInfo(short ctrl, short z16, int z32, byte[] target, byte[] record, int size);
}
