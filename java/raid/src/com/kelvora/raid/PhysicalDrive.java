package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * A physical drive on a controller, named by its three-digit decimal
 * identifier as listed by {@code Controller.apiDiscover(..., "PD", ...)}.
 */
public final class PhysicalDrive {
    static {
        Host.load();
    }

    private PhysicalDrive() {
    }

    /**
     * Lists the extents of a physical drive.
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param extents       receives the extent numbers, three-digit decimal text ("%03u")
     * @return 0 on success, 13 when the drive information cannot be read
     */
    public static native int apiDiscover(String unused, String controller, String physicalDrive,
            Collection<String> extents);

    /**
     * Fills in a physical drive's attributes. Besides answering the keys of
     * the table, this always puts every fixed attribute and the extent
     * listing ("ext000:startLBA" and so on).
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param attributes    keys to answer; values are replaced and added
     * @return 0 on success, 7 when the drive information cannot be read,
     *         otherwise the library's status
     */
    public static native int apiGetAttribute(String unused, String controller, String physicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Changes physical drive settings to the values in the table.
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param attributes    settings to change
     * @return 0 on success, 8 when the current settings cannot be read,
     *         otherwise the library's status
     */
    public static native int apiSetAttribute(String unused, String controller, String physicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Runs a physical drive action.
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param action        action name
     * @param parameters    the action's parameters
     * @return 0 on success, 12 for an unknown action, otherwise the library's status
     */
    public static native int apiAction(String unused, String controller, String physicalDrive, String action,
            String parameters);
}
