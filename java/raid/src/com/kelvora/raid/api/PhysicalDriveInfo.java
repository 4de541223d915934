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
 * @param smartSupport whether (and how) SMART is supported, as the library gives it
 * @param smartEnabled whether SMART is on, as the library gives it
 * @param ultraDmaSupport the supported Ultra DMA modes, as the library gives them
 * @param ultraDmaMode the Ultra DMA mode
 * @param multiwordDmaSupport the supported multiword DMA modes
 * @param multiwordDmaMode the multiword DMA mode
 * @param pioMode the PIO mode
 * @param writeCacheSupport whether the drive has a write cache, as the library gives it
 * @param writeCacheEnabled whether it is on, as the library gives it
 * @param enclosureId the enclosure the drive sits in
 * @param sata whether the drive is a SATA drive
 * @param carrier the drive's carrier in its enclosure
 * @param transfer3GSupported whether 3 Gb/s transfer is supported, as the library gives it
 * @param transfer3GState the 3 Gb/s transfer state
 * @param tcqSupport whether tagged command queuing is supported
 * @param tcqEnabled whether it is on
 * @param ncqSupport whether native command queuing is supported
 * @param ncqEnabled whether it is on
 * @param transferSpeed the library's transfer speed setting for the drive's model
 * @param patrol the media patrol
 * @param identifyState the identify indicator's state (0 off)
 * @param extents the extents, in the record's order
 * @param badSectors the bad-sector log
 */
public record PhysicalDriveInfo(int number, String model, String firmware, String serialNumber, boolean hasExtents,
        long sizeBytes, int sectorsPerTrack, int heads, long cylinders, int portNumber, int targetId,
        int smartSupport, int smartEnabled, int ultraDmaSupport, int ultraDmaMode, int multiwordDmaSupport,
        int multiwordDmaMode, int pioMode, int writeCacheSupport, int writeCacheEnabled, int enclosureId,
        boolean sata, int carrier, int transfer3GSupported, int transfer3GState, int tcqSupport, int tcqEnabled,
        int ncqSupport, int ncqEnabled, int transferSpeed, MediaPatrol patrol, int identifyState,
        List<ExtentInfo> extents, List<BadSector> badSectors) {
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
     * @param smartSupport SMART support
     * @param smartEnabled SMART on
     * @param ultraDmaSupport Ultra DMA support
     * @param ultraDmaMode the Ultra DMA mode
     * @param multiwordDmaSupport multiword DMA support
     * @param multiwordDmaMode the multiword DMA mode
     * @param pioMode the PIO mode
     * @param writeCacheSupport write cache support
     * @param writeCacheEnabled write cache on
     * @param enclosureId the enclosure
     * @param sata whether SATA
     * @param carrier the carrier
     * @param transfer3GSupported 3 Gb/s support
     * @param transfer3GState the 3 Gb/s state
     * @param tcqSupport TCQ support
     * @param tcqEnabled TCQ on
     * @param ncqSupport NCQ support
     * @param ncqEnabled NCQ on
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
}
