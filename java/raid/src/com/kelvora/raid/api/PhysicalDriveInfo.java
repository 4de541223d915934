package com.kelvora.raid.api;

import java.util.List;

/**
 * One physical drive as one read found it: identity, geometry, location,
 * features, media patrol, identify indicator, extents and bad-sector log.
 *
 * @param number the physical drive number
 * @param model the model name
 * @param firmware the firmware version
 * @param serialNumber the serial number
 * @param hasExtents whether the drive holds any extent
 * @param sizeBytes the size in bytes (unsigned)
 * @param sectorsPerTrack the sectors per track
 * @param heads the heads
 * @param cylinders the cylinders
 * @param portNumber the port the drive is on, counted from 1
 * @param targetId the target id
 * @param smart SMART: whether the drive supports it and has it on
 * @param ultraDmaSupport the supported Ultra DMA modes, as the library gives them
 * @param ultraDmaMode the Ultra DMA mode
 * @param multiwordDmaSupport the supported multiword DMA modes
 * @param multiwordDmaMode the multiword DMA mode
 * @param pioMode the PIO mode
 * @param writeCache the drive's write cache: whether it has one and has it on
 * @param enclosureId the enclosure the drive sits in
 * @param sata whether the drive is a SATA drive
 * @param carrier the drive's carrier in its enclosure
 * @param threeGigabitTransfer 3 Gb/s transfer: whether the drive supports it and has it on
 * @param tcq tagged command queuing: whether the drive supports it and has it on
 * @param ncq native command queuing: whether the drive supports it and has it on
 * @param transferSpeed the library's transfer speed setting for the drive's model
 * @param patrol the media patrol
 * @param identifyState the identify indicator's state (0 off)
 * @param extents the extents, in the record's order
 * @param badSectors the bad-sector log
 */
public record PhysicalDriveInfo(int number, String model, String firmware, String serialNumber, boolean hasExtents,
        long sizeBytes, int sectorsPerTrack, int heads, long cylinders, int portNumber, int targetId, Feature smart,
        int ultraDmaSupport, int ultraDmaMode, int multiwordDmaSupport, int multiwordDmaMode, int pioMode,
        Feature writeCache, int enclosureId, boolean sata, int carrier, Feature threeGigabitTransfer, Feature tcq,
        Feature ncq, int transferSpeed, MediaPatrol patrol, int identifyState, List<ExtentInfo> extents,
        List<BadSector> badSectors) {
    /**
     * Keeps the lists immutable.
     *
     * @param number the physical drive number
     * @param model the model name
     * @param firmware the firmware version
     * @param serialNumber the serial number
     * @param hasExtents whether the drive holds any extent
     * @param sizeBytes the size in bytes
     * @param sectorsPerTrack the sectors per track
     * @param heads the heads
     * @param cylinders the cylinders
     * @param portNumber the port, counted from 1
     * @param targetId the target id
     * @param smart SMART
     * @param ultraDmaSupport Ultra DMA support
     * @param ultraDmaMode the Ultra DMA mode
     * @param multiwordDmaSupport multiword DMA support
     * @param multiwordDmaMode the multiword DMA mode
     * @param pioMode the PIO mode
     * @param writeCache the write cache
     * @param enclosureId the enclosure
     * @param sata whether SATA
     * @param carrier the carrier
     * @param threeGigabitTransfer 3 Gb/s transfer
     * @param tcq TCQ
     * @param ncq NCQ
     * @param transferSpeed the transfer speed setting
     * @param patrol the media patrol
     * @param identifyState the identify indicator's state
     * @param extents the extents
     * @param badSectors the bad-sector log
     */
    public PhysicalDriveInfo {
        extents = List.copyOf(extents);
        badSectors = List.copyOf(badSectors);
    }

    /**
     * A feature of the drive, named as {@link PhysicalDriveSettings} switches
     * it: whether the drive supports it and whether it is on, each beside the
     * byte the library gives (what the peer's "...Support" and "...Enabled"
     * attributes answer). The constructor refuses a flag that disagrees with
     * its byte (true exactly when the byte is not 0).
     *
     * @param supported whether the drive supports it
     * @param supportByte the library's support byte, 0 to 255
     * @param enabled whether it is on
     * @param enabledByte the library's byte for it being on, 0 to 255
     */
    public record Feature(boolean supported, int supportByte, boolean enabled, int enabledByte) {
        private static final Feature[] FLAGS = {new Feature(false, 0, false, 0), new Feature(false, 0, true, 1),
            new Feature(true, 1, false, 0), new Feature(true, 1, true, 1)};

        /**
         * Checks that each flag agrees with its byte.
         *
         * @param supported whether the drive supports it
         * @param supportByte its byte
         * @param enabled whether it is on
         * @param enabledByte its byte
         * @throws IllegalArgumentException for a flag that disagrees with its byte
         */
        public Feature {
            if (supported != (supportByte != 0) || enabled != (enabledByte != 0)) {
                throw new IllegalArgumentException("a feature supported " + supported + " (byte " + supportByte
                        + "), on " + enabled + " (byte " + enabledByte + ")");
            }
        }

        /**
         * The feature of two bytes as the library gives them; the same
         * objects for bytes of 0 and 1.
         *
         * @param supportByte the support byte
         * @param enabledByte the byte for it being on
         * @return the feature
         */
        public static Feature of(int supportByte, int enabledByte) {
            if ((supportByte & ~1) == 0 && (enabledByte & ~1) == 0) {
                return FLAGS[supportByte << 1 | enabledByte];
            }
            return new Feature(supportByte != 0, supportByte, enabledByte != 0, enabledByte);
        }
    }
}
