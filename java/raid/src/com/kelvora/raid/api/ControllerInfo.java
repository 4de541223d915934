package com.kelvora.raid.api;

import com.kelvora.raid.internal.Snapshots;
import java.util.List;

/**
 * One controller as one read found it: identity, versions, memory, limits,
 * background rates, switches and per-port settings.
 *
 * <p>The information record keeps the auto rebuild, media patrol and SMART
 * switches as one byte each, which the library sets to 0 or 1 but which the
 * record does not confine to them: {@link #autoRebuildSwitch()},
 * {@link #mediaPatrolSwitch()} and {@link #smartSwitch()} give the byte as it
 * is (0 to 255, what the peer attributes "autoRebuildEnabled",
 * "mediaPatrolEnabled" and "smartEnabled" answer in decimal), and
 * {@link #autoRebuildEnabled()}, {@link #mediaPatrolEnabled()} and
 * {@link #smartEnabled()} read it as a switch: any byte but 0 is on.
 *
 * <p>The buzzer, the 3 Gb/s transfer switch and the port settings come from
 * library calls that answer a raw value rather than a flag: the buzzer one
 * byte, the transfer switch and each port's link power management and hot
 * plug setting a 32-bit word. {@link #buzzerSwitch()},
 * {@link #threeGigabitTransferSwitch()}, {@link #portAlpeSwitches()} and
 * {@link #portHotPlugSwitches()} hold them as the library answered (what the
 * peer attributes "buzzerEnabled", "3GTransferEnabled", "portALPE0" to
 * "portALPE7" and "portHotPlug0" to "portHotPlug7" answer in decimal: the
 * transfer word signed, the port words unsigned), and
 * {@link #buzzerEnabled()}, {@link #threeGigabitTransfer()},
 * {@link #portAlpe()} and {@link #portHotPlug()} read them as switches: any
 * value but 0 is on.
 *
 * @param modelName the model name of the controller's subsystem number, or
 *        "Kelvora HBA (ID=0x...)" with its device id for a model not known
 * @param deviceId the PCI device id
 * @param slotNumber the slot the controller sits in
 * @param serialNumber the serial number
 * @param driverVersion the driver's version
 * @param biosVersion the BIOS version
 * @param firmwareVersion the firmware version
 * @param memoryType the library's memory type code
 * @param memoryEccType the library's memory ECC type code
 * @param memorySpeed the memory speed as the library gives it
 * @param memorySize the memory size as the library gives it (megabytes)
 * @param memoryBusWidth the memory bus width in bits (always 32)
 * @param maxPhysicalDrives the most physical drives the controller takes
 * @param maxLogicalDrives the most logical drives the controller takes
 * @param maxPorts the number of ports
 * @param maxExtentsPerDisk the most extents one drive may be split into
 * @param rebuildRate the rebuild rate, 0 to 100
 * @param synchronizationRate the synchronisation rate, 0 to 100
 * @param mediaPatrolRate the media patrol rate, 0 to 100
 * @param onlineExpansionRate the online expansion rate, 0 to 100
 * @param initializationRate the initialisation rate, 0 to 100
 * @param migrationRate the migration rate, 0 to 100
 * @param autoRebuildSwitch the auto rebuild switch byte as the record holds it
 *        (1: a failed member is rebuilt onto a spare at once, 0: not)
 * @param autoRebuildPolicy the library's auto rebuild policy code
 * @param mediaPatrolSwitch the media patrol switch byte as the record holds it (1: on, 0: off)
 * @param smartSwitch the SMART switch byte as the record holds it (1: checked, 0: not)
 * @param smartCheckPollInterval the SMART poll interval as the library gives it
 * @param enclosurePollInterval the enclosure poll interval as the library gives it
 * @param buzzerSwitch the buzzer status byte as the library answers it (1: on, 0: off)
 * @param batteryDetectionEnabled whether the battery detection event is reported
 * @param threeGigabitTransferSwitch the 3 Gb/s transfer word as the library answers it,
 *        taken as signed (1: enabled, 0: not)
 * @param portAlpeSwitches per port 0 to 7, the aggressive link power management word
 *        as the library answers it, unsigned (1: on, 0: off)
 * @param portHotPlugSwitches per port 0 to 7, the hot plug word as the library answers
 *        it, unsigned (1: on, 0: off)
 */
public record ControllerInfo(String modelName, int deviceId, int slotNumber, String serialNumber,
        Version driverVersion, Version biosVersion, Version firmwareVersion, int memoryType, int memoryEccType,
        int memorySpeed, int memorySize, int memoryBusWidth, int maxPhysicalDrives, int maxLogicalDrives,
        int maxPorts, int maxExtentsPerDisk, int rebuildRate, int synchronizationRate, int mediaPatrolRate,
        int onlineExpansionRate, int initializationRate, int migrationRate, int autoRebuildSwitch,
        int autoRebuildPolicy, int mediaPatrolSwitch, int smartSwitch, int smartCheckPollInterval,
        int enclosurePollInterval, int buzzerSwitch, boolean batteryDetectionEnabled,
        int threeGigabitTransferSwitch, List<Long> portAlpeSwitches, List<Long> portHotPlugSwitches) {
    /**
     * Keeps the port lists immutable.
     *
     * @param modelName the model name of the controller's subsystem number, or
     *        "Kelvora HBA (ID=0x...)" with its device id for a model not known
     * @param deviceId the PCI device id
     * @param slotNumber the slot the controller sits in
     * @param serialNumber the serial number
     * @param driverVersion the driver's version
     * @param biosVersion the BIOS version
     * @param firmwareVersion the firmware version
     * @param memoryType the library's memory type code
     * @param memoryEccType the library's memory ECC type code
     * @param memorySpeed the memory speed as the library gives it
     * @param memorySize the memory size as the library gives it (megabytes)
     * @param memoryBusWidth the memory bus width in bits (always 32)
     * @param maxPhysicalDrives the most physical drives the controller takes
     * @param maxLogicalDrives the most logical drives the controller takes
     * @param maxPorts the number of ports
     * @param maxExtentsPerDisk the most extents one drive may be split into
     * @param rebuildRate the rebuild rate, 0 to 100
     * @param synchronizationRate the synchronisation rate, 0 to 100
     * @param mediaPatrolRate the media patrol rate, 0 to 100
     * @param onlineExpansionRate the online expansion rate, 0 to 100
     * @param initializationRate the initialisation rate, 0 to 100
     * @param migrationRate the migration rate, 0 to 100
     * @param autoRebuildSwitch the auto rebuild switch byte as the record holds it
     *        (1: a failed member is rebuilt onto a spare at once, 0: not)
     * @param autoRebuildPolicy the library's auto rebuild policy code
     * @param mediaPatrolSwitch the media patrol switch byte as the record holds it (1: on, 0: off)
     * @param smartSwitch the SMART switch byte as the record holds it (1: checked, 0: not)
     * @param smartCheckPollInterval the SMART poll interval as the library gives it
     * @param enclosurePollInterval the enclosure poll interval as the library gives it
     * @param buzzerSwitch the buzzer status byte as the library answers it (1: on, 0: off)
     * @param batteryDetectionEnabled whether the battery detection event is reported
     * @param threeGigabitTransferSwitch the 3 Gb/s transfer word as the library answers it,
     *        taken as signed (1: enabled, 0: not)
     * @param portAlpeSwitches per port 0 to 7, the aggressive link power management word
     *        as the library answers it, unsigned (1: on, 0: off)
     * @param portHotPlugSwitches per port 0 to 7, the hot plug word as the library answers
     *        it, unsigned (1: on, 0: off)
     */
    public ControllerInfo {
        portAlpeSwitches = List.copyOf(portAlpeSwitches);
        portHotPlugSwitches = List.copyOf(portHotPlugSwitches);
    }

    /** The unit of {@link #memorySpeed()}. */
    public static final String MEMORY_SPEED_UNIT = "MHz";
    /** The unit of {@link #memorySize()}. */
    public static final String MEMORY_SIZE_UNIT = "MiB";
    /** The unit of {@link #memoryBusWidth()}. */
    public static final String MEMORY_BUS_WIDTH_UNIT = "bits";
    /** The unit of {@link #smartCheckPollInterval()} and {@link #enclosurePollInterval()}. */
    public static final String POLL_INTERVAL_UNIT = "s";

    /**
     * Whether a failed member is rebuilt onto a spare at once.
     *
     * @return true when {@link #autoRebuildSwitch()} is not 0
     */
    public boolean autoRebuildEnabled() {
        return autoRebuildSwitch != 0;
    }

    /**
     * Whether media patrol runs.
     *
     * @return true when {@link #mediaPatrolSwitch()} is not 0
     */
    public boolean mediaPatrolEnabled() {
        return mediaPatrolSwitch != 0;
    }

    /**
     * Whether SMART is checked.
     *
     * @return true when {@link #smartSwitch()} is not 0
     */
    public boolean smartEnabled() {
        return smartSwitch != 0;
    }

    /**
     * Whether the alarm buzzer is on.
     *
     * @return true when {@link #buzzerSwitch()} is not 0
     */
    public boolean buzzerEnabled() {
        return buzzerSwitch != 0;
    }

    /**
     * Whether 3 Gb/s transfer is enabled.
     *
     * @return true when {@link #threeGigabitTransferSwitch()} is not 0
     */
    public boolean threeGigabitTransfer() {
        return threeGigabitTransferSwitch != 0;
    }

    /**
     * Per port 0 to 7, whether aggressive link power management is on.
     *
     * @return for each port, true when its word in {@link #portAlpeSwitches()} is not 0
     */
    public List<Boolean> portAlpe() {
        return Snapshots.PortSwitches.on(portAlpeSwitches);
    }

    /**
     * Per port 0 to 7, whether hot plug is on.
     *
     * @return for each port, true when its word in {@link #portHotPlugSwitches()} is not 0
     */
    public List<Boolean> portHotPlug() {
        return Snapshots.PortSwitches.on(portHotPlugSwitches);
    }
}
