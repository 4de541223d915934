package com.kelvora.raid.api;

import com.kelvora.raid.internal.Snapshots;
import java.time.Duration;
import java.util.List;

/**
 * One controller as one read found it, in groups: identity, versions,
 * memory, limits, background rates, switches, polling intervals and per-port
 * settings.
 *
 * <p>Every switch is a boolean beside the raw value it was read from: the
 * information record keeps the auto rebuild, media patrol and SMART switches
 * as one byte each, which the library sets to 0 or 1 but the record does not
 * confine to them, and the buzzer, the 3 Gb/s transfer switch and each port's
 * link power management and hot plug settings come from library calls that
 * answer a byte or a 32-bit word. A switch is on when its raw value is not 0;
 * the raw value is what the peer attribute of the same name answers in
 * decimal.
 *
 * @param identity model, device id, slot and serial number
 * @param versions driver, BIOS and firmware versions
 * @param memory the controller's memory
 * @param limits the most drives, ports and extents the controller takes
 * @param rates the background operations' rates
 * @param switches the controller's switches
 * @param polling how often the controller polls SMART and the enclosures
 * @param ports the per-port switches of ports 0 to 7
 */
public record ControllerInfo(Identity identity, Versions versions, Memory memory, Limits limits, Rates rates,
        Switches switches, Polling polling, Ports ports) {

    /**
     * What the controller is.
     *
     * @param modelName the model name of the controller's subsystem number, or
     *        "Kelvora HBA (ID=0x...)" with its device id for a model not known
     * @param deviceId the PCI device id
     * @param slotNumber the slot the controller sits in
     * @param serialNumber the serial number
     */
    public record Identity(String modelName, int deviceId, int slotNumber, String serialNumber) {
    }

    /**
     * The versions of the software around the controller.
     *
     * @param driver the driver's version
     * @param bios the BIOS version
     * @param firmware the firmware version
     */
    public record Versions(Version driver, Version bios, Version firmware) {
    }

    /**
     * The controller's memory.
     *
     * @param typeCode the library's memory type code
     * @param eccTypeCode the library's memory ECC type code
     * @param speedMhz the memory speed in MHz
     * @param sizeMib the memory size in MiB
     * @param busWidthBits the memory bus width in bits (always 32)
     */
    public record Memory(int typeCode, int eccTypeCode, int speedMhz, int sizeMib, int busWidthBits) {
    }

    /**
     * What the controller takes at most.
     *
     * @param maxPhysicalDrives the most physical drives
     * @param maxLogicalDrives the most logical drives
     * @param maxPorts the number of ports
     * @param maxExtentsPerDisk the most extents one drive may be split into
     */
    public record Limits(int maxPhysicalDrives, int maxLogicalDrives, int maxPorts, int maxExtentsPerDisk) {
    }

    /**
     * The background operations' rates, each 0 to 100, named as
     * {@link ControllerSettings} sets them.
     *
     * @param rebuildRate the rebuild rate
     * @param synchronizationRate the synchronisation rate
     * @param mediaPatrolRate the media patrol rate
     * @param onlineExpansionRate the online expansion rate
     * @param initializationRate the initialisation rate
     * @param migrationRate the migration rate
     */
    public record Rates(int rebuildRate, int synchronizationRate, int mediaPatrolRate, int onlineExpansionRate,
            int initializationRate, int migrationRate) {
    }

    /**
     * The controller's switches, named as {@link ControllerSettings} sets
     * them, each with the raw value it was read from. The constructor refuses
     * a switch that does not agree with its raw value (on exactly when the
     * value is not 0).
     *
     * @param autoRebuild whether a failed member is rebuilt onto a spare at once
     * @param autoRebuildByte the auto rebuild byte as the record holds it, 0 to 255
     * @param autoRebuildPolicy the library's auto rebuild policy code
     * @param mediaPatrol whether media patrol runs
     * @param mediaPatrolByte the media patrol byte as the record holds it, 0 to 255
     * @param smart whether SMART is checked
     * @param smartByte the SMART byte as the record holds it, 0 to 255
     * @param buzzer whether the alarm buzzer is on
     * @param buzzerByte the buzzer status byte as the library answers it, 0 to 255
     * @param batteryDetection whether the battery detection event is reported (not on the
     *        controller's list of ignored events)
     * @param threeGigabitTransfer whether 3 Gb/s transfer is enabled
     * @param threeGigabitTransferWord the 3 Gb/s transfer word as the library answers it, taken as signed
     */
    public record Switches(boolean autoRebuild, int autoRebuildByte, int autoRebuildPolicy, boolean mediaPatrol,
            int mediaPatrolByte, boolean smart, int smartByte, boolean buzzer, int buzzerByte,
            boolean batteryDetection, boolean threeGigabitTransfer, int threeGigabitTransferWord) {
        /**
         * Checks that each switch agrees with its raw value.
         *
         * @param autoRebuild whether auto rebuild is on
         * @param autoRebuildByte its byte
         * @param autoRebuildPolicy the auto rebuild policy code
         * @param mediaPatrol whether media patrol is on
         * @param mediaPatrolByte its byte
         * @param smart whether SMART is checked
         * @param smartByte its byte
         * @param buzzer whether the buzzer is on
         * @param buzzerByte its byte
         * @param batteryDetection whether the battery detection event is reported
         * @param threeGigabitTransfer whether 3 Gb/s transfer is enabled
         * @param threeGigabitTransferWord its word
         * @throws IllegalArgumentException for a switch that disagrees with its raw value
         */
        public Switches {
            agree("auto rebuild", autoRebuild, autoRebuildByte);
            agree("media patrol", mediaPatrol, mediaPatrolByte);
            agree("SMART", smart, smartByte);
            agree("buzzer", buzzer, buzzerByte);
            agree("3 Gb/s transfer", threeGigabitTransfer, threeGigabitTransferWord);
        }

        private static void agree(String what, boolean on, long raw) {
            if (on != (raw != 0)) {
                throw new IllegalArgumentException("the " + what + " switch is " + (on ? "on" : "off")
                        + " with the raw value " + raw);
            }
        }
    }

    /**
     * How often the controller polls, named as {@link ControllerSettings}
     * sets them (in whole seconds there, 0 to 255).
     *
     * @param smartCheckPollInterval the SMART check poll interval
     * @param enclosurePollInterval the enclosure poll interval
     */
    public record Polling(Duration smartCheckPollInterval, Duration enclosurePollInterval) {
        private static final Duration[] SECONDS = new Duration[256];

        static {
            for (int i = 0; i < SECONDS.length; i++) {
                SECONDS[i] = Duration.ofSeconds(i);
            }
        }

        /**
         * The intervals of two bytes of seconds, as the information record
         * keeps them; the same objects for every read.
         *
         * @param smart the SMART check poll interval in seconds, 0 to 255 (its low byte is taken)
         * @param enclosure the enclosure poll interval in seconds, 0 to 255 (its low byte is taken)
         * @return the intervals
         */
        public static Polling ofSeconds(int smart, int enclosure) {
            return new Polling(SECONDS[smart & 0xFF], SECONDS[enclosure & 0xFF]);
        }
    }

    /**
     * The switches of ports 0 to 7, named as {@link ControllerSettings} sets
     * them ({@code withPortAlpe(port, on)}, {@code withPortHotPlug(port, on)}):
     * the 32-bit words the library answered (unsigned), each list indexed by
     * port, and {@link #alpe()} and {@link #hotPlug()} reading them as
     * switches (on when the word is not 0).
     *
     * @param alpeWords per port, the aggressive link power management word as the library answers it
     * @param hotPlugWords per port, the hot plug word as the library answers it
     */
    public record Ports(List<Long> alpeWords, List<Long> hotPlugWords) {
        /**
         * Keeps the lists immutable.
         *
         * @param alpeWords per port, the link power management word
         * @param hotPlugWords per port, the hot plug word
         */
        public Ports {
            alpeWords = List.copyOf(alpeWords);
            hotPlugWords = List.copyOf(hotPlugWords);
        }

        /**
         * Per port, whether aggressive link power management is on.
         *
         * @return for each port, true when its word is not 0
         */
        public List<Boolean> alpe() {
            return Snapshots.PortSwitches.on(alpeWords);
        }

        /**
         * Per port, whether hot plug is on.
         *
         * @return for each port, true when its word is not 0
         */
        public List<Boolean> hotPlug() {
            return Snapshots.PortSwitches.on(hotPlugWords);
        }
    }
}
