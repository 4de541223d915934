package com.kelvora.raid;

import java.util.Dictionary;

/**
 * An extent of a physical drive, named by its position in the drive's extent
 * table (0 for the first extent {@link PhysicalDrive#apiDiscover} lists, 1
 * for the second, and so on).
 */
public final class Extend {
    static {
        Host.load();
    }

    private Extend() {
    }

    /**
     * Fills in an extent's attributes by replacing the value of every key of
     * the table.
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param extent        extent position, decimal text
     * @param attributes    keys to answer; values are replaced
     * @return 0 on success, 7 when the drive information cannot be read or
     *         the drive has no extent at that position, 256 when a key is
     *         not recognised (its value becomes "")
     */
    public static native int apiGetAttribute(String unused, String controller, String physicalDrive,
            String extent, Dictionary<String, String> attributes);

    /**
     * Runs an extent action.
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param extent        extent position, decimal text
     * @param action        action name
     * @param parameters    the action's parameters
     * @return 0 on success, 16 for an unknown action or a missing parameter,
     *         otherwise the library's status
     */
    public static native int apiAction(String unused, String controller, String physicalDrive, String extent,
            String action, String parameters);

    /**
     * Extent attributes are read-only; this call changes nothing.
     *
     * @param unused        not read
     * @param controller    ignored
     * @param physicalDrive ignored
     * @param extent        ignored
     * @param attributes    ignored
     * @return always 0
     */
    public static native int apiSetAttribute(String unused, String controller, String physicalDrive,
            String extent, Dictionary<String, String> attributes);
}
