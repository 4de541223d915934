package com.kelvora.raid.api;

import com.kelvora.raid.ResultCode;
import java.util.ArrayList;
import java.util.List;

/**
 * Decodes the answers of the typed reads. Each entry takes the raw bytes the
 * bridge handed over (a snapshot: library statuses and records) and gives
 * the typed value, or throws {@link RaidException} with the failing status or
 * {@link RaidException#MALFORMED_ANSWER}; it never gives a value the bytes
 * do not hold. The entries are pure functions, safe on any thread.
 */
public final class Snapshots {
    private Snapshots() {
    }

    /**
     * Decodes a battery snapshot: the read's status, then the 112-byte
     * battery information record.
     *
     * @param snapshot what the bridge answered
     * @return the battery
     * @throws RaidException code 17 when the library could not read the battery
     */
    public static BatteryInfo battery(byte[] snapshot) {
        RecordBytes s = RecordBytes.of(snapshot, Layout.BatterySnapshot.SIZE, "battery");
        if (s.i32(Layout.BatterySnapshot.INFO_STATUS) != 0) {
            throw new RaidException(ResultCode.BATTERY_UNREADABLE, "battery");
        }
        return batteryRecord(s.sub(Layout.BatterySnapshot.INFO, Layout.BatterySnapshot.SIZE - 4));
    }

    /**
     * Decodes a battery information record alone, as the library fills it.
     *
     * @param record the 112-byte record
     * @return the battery
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static BatteryInfo batteryRecord(byte[] record) {
        return batteryRecord(RecordBytes.of(record, Layout.BatteryInfo.PRESENCE_STATE + 1, "battery record"));
    }

    private static BatteryInfo batteryRecord(RecordBytes b) {
        int presence = b.u8(Layout.BatteryInfo.PRESENCE_STATE);
        return new BatteryInfo((presence & Layout.BatteryInfo.PRESENT) != 0, presence & 0x7F,
                b.u16(Layout.BatteryInfo.TEMPERATURE), b.u16(Layout.BatteryInfo.VOLTAGE),
                b.u16(Layout.BatteryInfo.CAPACITY));
    }

    /**
     * Decodes a controller snapshot: the status and output of each library
     * call the controller's peer read makes (information, driver, buzzer,
     * ignore list, firmware, settings, transfer speed, the two settings of
     * ports 0 to 7) and the model name of its subsystem number.
     *
     * @param snapshot what the bridge answered
     * @return the controller
     * @throws RaidException code 5 when the controller could not be read, the
     *         library's status when one of the other calls failed
     */
    public static ControllerInfo controller(byte[] snapshot) {
        RecordBytes s = RecordBytes.of(snapshot, Layout.ControllerSnapshot.SIZE, "controller");
        if (s.i32(Layout.ControllerSnapshot.INFO_STATUS) != 0) {
            throw new RaidException(ResultCode.CONTROLLER_UNREADABLE, "controller");
        }
        checkStatus(s, Layout.ControllerSnapshot.DRIVER_STATUS, "driver information");
        checkStatus(s, Layout.ControllerSnapshot.BUZZER_STATUS, "buzzer");
        checkStatus(s, Layout.ControllerSnapshot.IGNORE_LIST_STATUS, "ignored events");
        checkStatus(s, Layout.ControllerSnapshot.FIRMWARE_STATUS, "firmware version");
        checkStatus(s, Layout.ControllerSnapshot.SETTINGS_STATUS, "controller settings");
        checkStatus(s, Layout.ControllerSnapshot.TRANSFER_STATUS, "transfer speed");
        List<Boolean> alpe = new ArrayList<>(Layout.ControllerSnapshot.PORTS);
        List<Boolean> hotPlug = new ArrayList<>(Layout.ControllerSnapshot.PORTS);
        for (int port = 0; port < Layout.ControllerSnapshot.PORTS; port++) {
            int shift = port * Layout.ControllerSnapshot.PORT_STRIDE;
            checkStatus(s, Layout.ControllerSnapshot.PORT_ALPE_STATUS + shift, "port link power management");
            checkStatus(s, Layout.ControllerSnapshot.PORT_HOT_PLUG_STATUS + shift, "port hot plug");
            alpe.add(s.i32(Layout.ControllerSnapshot.PORT_ALPE + shift) != 0);
            hotPlug.add(s.i32(Layout.ControllerSnapshot.PORT_HOT_PLUG + shift) != 0);
        }

        RecordBytes c = s.sub(Layout.ControllerSnapshot.INFO, Layout.ControllerInfo.SIZE);
        int ports = c.u8(Layout.ControllerInfo.PORT_COUNT);
        int extents = c.u16(Layout.ControllerInfo.MAX_EXTENTS_PER_DISK);
        return new ControllerInfo(
                s.text(Layout.ControllerSnapshot.MODEL_NAME, Layout.ControllerSnapshot.MODEL_NAME_WIDTH),
                c.u16(Layout.ControllerInfo.DEVICE_ID),
                c.u16(Layout.ControllerInfo.SLOT_NUMBER),
                c.text(Layout.ControllerInfo.SERIAL_NUMBER, Layout.ControllerInfo.SERIAL_NUMBER_WIDTH),
                s.version(Layout.ControllerSnapshot.DRIVER + Layout.DriverInfo.VERSION),
                c.version(Layout.ControllerInfo.BIOS_VERSION),
                s.version(Layout.ControllerSnapshot.FIRMWARE + Layout.FirmwareInfo.VERSION),
                c.u8(Layout.ControllerInfo.MEMORY_TYPE),
                c.u8(Layout.ControllerInfo.MEMORY_ECC_TYPE),
                c.u16(Layout.ControllerInfo.MEMORY_SPEED),
                c.i32(Layout.ControllerInfo.MEMORY_SIZE),
                32,
                c.u16(Layout.ControllerInfo.MAX_PHYSICAL_DRIVES),
                c.u16(Layout.ControllerInfo.MAX_LOGICAL_DRIVES),
                ports != 0 ? ports : c.u16(Layout.ControllerInfo.ENCLOSURE_SLOTS),
                extents != 0 ? extents : 2,
                c.u8(Layout.ControllerInfo.REBUILD_RATE),
                c.u8(Layout.ControllerInfo.SYNCHRONIZATION_RATE),
                c.u8(Layout.ControllerInfo.MEDIA_PATROL_RATE),
                c.u8(Layout.ControllerInfo.ONLINE_EXPANSION_RATE),
                c.u8(Layout.ControllerInfo.INITIALIZATION_RATE),
                c.u8(Layout.ControllerInfo.MIGRATION_RATE),
                c.u8(Layout.ControllerInfo.AUTO_REBUILD_ENABLED) != 0,
                s.u8(Layout.ControllerSnapshot.SETTINGS + Layout.ControllerSettings.AUTO_REBUILD_POLICY),
                c.u8(Layout.ControllerInfo.MEDIA_PATROL_ENABLED) != 0,
                c.u8(Layout.ControllerInfo.SMART_ENABLED) != 0,
                c.u8(Layout.ControllerInfo.SMART_CHECK_POLL_INTERVAL),
                c.u8(Layout.ControllerInfo.ENCLOSURE_POLL_INTERVAL),
                s.u8(Layout.ControllerSnapshot.BUZZER) != 0,
                !ignores(s, Layout.IgnoreEvents.BATTERY_DETECTION),
                s.i32(Layout.ControllerSnapshot.TRANSFER) != 0,
                alpe, hotPlug);
    }

    private static void checkStatus(RecordBytes s, int offset, String what) {
        int status = s.i32(offset);
        if (status != 0) {
            throw new RaidException(status, "controller " + what);
        }
    }

    /** Whether the ignore list holds {@code id} before its end (the first 0). */
    private static boolean ignores(RecordBytes s, int id) {
        for (int i = 0; i < Layout.IgnoreEvents.ENTRIES; i++) {
            int entry = s.i32(Layout.ControllerSnapshot.IGNORE_LIST + 4 * i);
            if (entry == 0) {
                return false;
            }
            if (entry == id) {
                return true;
            }
        }
        return false;
    }
}
