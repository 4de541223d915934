package com.kelvora.raid.api;

import java.util.List;

/**
 * A controller's whole tree, read in one call ({@link RaidController#tree()}):
 * the controller, its battery record, and every logical drive, physical
 * drive (with its extents) and enclosure it lists, each as its own read
 * would answer it.
 *
 * <p>What could not be read is not left out silently: an object whose read
 * failed, or a listing that failed, is in {@link #unreadable()} with the
 * library's status (a failed listing lists nothing), and the controller's
 * information is null when one of its other records (driver, settings,
 * ...) could not be read, the battery null when its record could not be
 * read. The tree is a snapshot: immutable, read at one time.
 *
 * @param info the controller, or null when {@link RaidController#info()} would throw for one of its records
 * @param battery the battery record whether or not a battery is fitted, or null when it could not be read
 * @param logicalDrives the logical drives read, in the library's order
 * @param physicalDrives the physical drives read, in the library's order
 * @param enclosures the enclosures read, in the library's order
 * @param unreadable what could not be read or listed, in the order it was met
 */
public record ControllerTree(ControllerInfo info, BatteryInfo battery, List<LogicalDriveInfo> logicalDrives,
        List<PhysicalDriveInfo> physicalDrives, List<EnclosureInfo> enclosures, List<RaidException> unreadable) {
    /**
     * The tree, its lists copied.
     *
     * @param info the controller
     * @param battery the battery record, or null
     * @param logicalDrives the logical drives
     * @param physicalDrives the physical drives
     * @param enclosures the enclosures
     * @param unreadable what could not be read or listed
     */
    public ControllerTree {
        logicalDrives = List.copyOf(logicalDrives);
        physicalDrives = List.copyOf(physicalDrives);
        enclosures = List.copyOf(enclosures);
        unreadable = List.copyOf(unreadable);
    }

    /**
     * Whether everything listed was read, the listings and the battery record included.
     *
     * @return true when nothing is unreadable
     */
    public boolean complete() {
        return unreadable.isEmpty();
    }
}
