package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * A logical drive (array) on a controller, named by its three-digit decimal
 * identifier as listed by {@code Controller.apiDiscover(..., "LD", ...)}.
 */
public final class LogicalDrive {
    static {
        Host.load();
    }

    private LogicalDrive() {
    }

    /**
     * Fills in a logical drive's attributes by replacing the value of every
     * key of the table.
     *
     * @param unused       not read
     * @param controller   controller index, decimal text
     * @param logicalDrive logical drive identifier, decimal text
     * @param attributes   keys to answer; values are replaced
     * @return 0 on success, 256 when a key is not recognised (its value becomes
     *         empty text), otherwise the status of the last failing library
     *         call; a failing progress key ends the call with its status and
     *         leaves the keys not yet answered as they were
     */
    public static native int apiGetAttribute(String unused, String controller, String logicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Changes logical drive settings to the values in the table.
     *
     * @param unused       not read
     * @param controller   controller index, decimal text
     * @param logicalDrive logical drive identifier, decimal text
     * @param attributes   settings to change: "driverWriteCache" (1, 4, 8 or
     *                     none), "driverWriteCacheAutoSwitch", "readAhead",
     *                     "driveName"
     * @return 0 on success, 8 when the new name is too long for the settings
     *         record (nothing is written), otherwise the status of the settings
     *         read or write
     */
    public static native int apiSetAttribute(String unused, String controller, String logicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Runs a logical drive action.
     *
     * @param unused       not read
     * @param controller   controller index, decimal text
     * @param logicalDrive logical drive identifier, decimal text
     * @param action       action name
     * @param parameters   the action's parameters
     * @return 0 on success, 15 for an unknown action or a missing parameter,
     *         otherwise the library's status
     */
    public static native int apiAction(String unused, String controller, String logicalDrive, String action,
            String parameters);

    /**
     * Logical drives have nothing below them; this call lists nothing.
     *
     * @param unused       not read
     * @param controller   ignored
     * @param logicalDrive ignored
     * @param list         left as it is
     * @return always 0
     */
    public static native int apiDiscover(String unused, String controller, String logicalDrive,
            Collection<String> list);
}
