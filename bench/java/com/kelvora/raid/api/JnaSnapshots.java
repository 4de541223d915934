package com.kelvora.raid.api;

import com.kelvora.bench.JnaTables;
import com.kelvora.raid.internal.Layout;
import com.kelvora.raid.internal.Snapshots;
import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.Pointer;
import java.nio.charset.StandardCharsets;

/**
 * The typed controller read made over JNA, like for like with the bridge's:
 * the same 23 library calls writing straight into one native snapshot each
 * thread allocates once (zeroed before each read, as the bridge zeroes its
 * own), the model name added from the same table, the snapshot copied into
 * the thread's array and decoded by the typed API's own decoder into the
 * same {@link ControllerInfo}. Lives in the typed API's package for its
 * layout constants; it is the benchmark's, not the API's.
 */
public final class JnaSnapshots {
    static {
        Native.register("vormex");
    }

    private JnaSnapshots() {
    }

    private static native int i2_getControllerInfo(short ctrl, short z16, int z32, Pointer query, Pointer record,
            int size);

    private static native int i2_getDriverInfo(short ctrl, short z16, int z32, Pointer record);

    private static native int i2_getControllerSettings(short ctrl, short z16, int z32, Pointer query,
            Pointer record, int size);

    private static native int i2_getBuzzerStatus(short ctrl, short z16, int z32, Pointer flag, int size);

    private static native int i2_getIgnoreEventList(Pointer list, int size);

    private static native int i2_getPortALPE(byte port, Pointer value, int size);

    private static native int i2_getPortHotPlug(byte port, Pointer value, int size);

    private static native int i2_getDataTransferSpeedTX(short ctrl, short z16, int z32, Pointer value, int size);

    private static final int SIZE = Layout.ControllerSnapshot.SIZE;

    /** Each thread's snapshot, its sections' pointers, the queries and the array it is decoded from. */
    private static final class Buffers {
        final Memory snapshot = new Memory(SIZE);
        final Pointer info = snapshot.share(Layout.ControllerSnapshot.INFO);
        final Pointer driver = snapshot.share(Layout.ControllerSnapshot.DRIVER);
        final Pointer buzzer = snapshot.share(Layout.ControllerSnapshot.BUZZER);
        final Pointer ignored = snapshot.share(Layout.ControllerSnapshot.IGNORE_LIST);
        final Pointer firmware = snapshot.share(Layout.ControllerSnapshot.FIRMWARE);
        final Pointer settings = snapshot.share(Layout.ControllerSnapshot.SETTINGS);
        final Pointer transfer = snapshot.share(Layout.ControllerSnapshot.TRANSFER);
        final Pointer[] alpe = new Pointer[Layout.ControllerSnapshot.PORTS];
        final Pointer[] hotPlug = new Pointer[Layout.ControllerSnapshot.PORTS];
        final Memory query = new Memory(10);
        final Memory firmwareQuery = new Memory(10);
        final Memory settingsQuery = new Memory(10);
        final byte[] bytes = new byte[SIZE];

        Buffers() {
            for (int port = 0; port < alpe.length; port++) {
                alpe[port] = snapshot.share(Layout.ControllerSnapshot.PORT_ALPE + port * Layout.ControllerSnapshot.PORT_STRIDE);
                hotPlug[port] = snapshot.share(
                        Layout.ControllerSnapshot.PORT_HOT_PLUG + port * Layout.ControllerSnapshot.PORT_STRIDE);
            }
            query.clear();
            query.setInt(4, 1);
            firmwareQuery.clear();
            firmwareQuery.setInt(4, 1);
            firmwareQuery.setShort(8, (short) 2);
            settingsQuery.clear();
            settingsQuery.setInt(4, 1);
        }
    }

    private static final ThreadLocal<Buffers> BUFFERS = ThreadLocal.withInitial(Buffers::new);

    /** Controller {@code controller} of subsystem {@code subsystem}, read over JNA and decoded as the API decodes. */
    public static ControllerInfo controller(int subsystem, int controller) {
        Buffers b = BUFFERS.get();
        Memory s = b.snapshot;
        s.clear();
        short index = (short) controller;
        int status = i2_getControllerInfo(index, (short) 0, 0, b.query, b.info, 0x1B0);
        s.setInt(Layout.ControllerSnapshot.INFO_STATUS, status);
        if (status == 0) {
            s.setInt(Layout.ControllerSnapshot.DRIVER_STATUS, i2_getDriverInfo(index, (short) 0, 0, b.driver));
            s.setInt(Layout.ControllerSnapshot.BUZZER_STATUS, i2_getBuzzerStatus(index, (short) 0, 0, b.buzzer, 1));
            s.setInt(Layout.ControllerSnapshot.IGNORE_LIST_STATUS, i2_getIgnoreEventList(b.ignored, 0x400));
            s.setInt(Layout.ControllerSnapshot.FIRMWARE_STATUS,
                    i2_getControllerInfo(index, (short) 0, 0, b.firmwareQuery, b.firmware, 0x58));
            b.settingsQuery.setInt(0, index & 0xFFFF);
            s.setInt(Layout.ControllerSnapshot.SETTINGS_STATUS,
                    i2_getControllerSettings(index, (short) 0, 0, b.settingsQuery, b.settings, 0x58));
            s.setInt(Layout.ControllerSnapshot.TRANSFER_STATUS,
                    i2_getDataTransferSpeedTX(index, (short) 0, 0, b.transfer, 4));
            for (int port = 0; port < b.alpe.length; port++) {
                int shift = port * Layout.ControllerSnapshot.PORT_STRIDE;
                s.setInt(Layout.ControllerSnapshot.PORT_ALPE_STATUS + shift, i2_getPortALPE((byte) port, b.alpe[port], 4));
                s.setInt(Layout.ControllerSnapshot.PORT_HOT_PLUG_STATUS + shift,
                        i2_getPortHotPlug((byte) port, b.hotPlug[port], 4));
            }
        }
        s.read(0, b.bytes, 0, SIZE);
        if (status == 0) {
            int deviceId = s.getShort(Layout.ControllerSnapshot.INFO + 0x48) & 0xFFFF;
            byte[] name = JnaTables.modelName(subsystem, deviceId).getBytes(StandardCharsets.UTF_8);
            System.arraycopy(name, 0, b.bytes, Layout.ControllerSnapshot.MODEL_NAME,
                    Math.min(name.length, Layout.ControllerSnapshot.MODEL_NAME_WIDTH - 1));
        }
        return Snapshots.controller(b.bytes);
    }
}
