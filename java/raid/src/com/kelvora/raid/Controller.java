package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * One RAID controller, named by its index as decimal text, as listed by
 * {@link Subsystem#apiDiscover(String, Collection)}.
 */
public final class Controller {
    static {
        Host.load();
    }

    private Controller() {
    }

    /**
     * Lists the objects of one kind attached to a controller.
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @param kind       "LD" logical drives, "EC" enclosures, "PD" physical
     *                   drives or "BA" batteries
     * @param children   receives the identifiers, three-digit decimal text ("%03d")
     * @return the status of the last library call: that of the controller
     *         information read when it fails (nothing is listed), of the drive
     *         list or battery query, or of the query for the last enclosure
     *         number probed, even when earlier enclosures were listed; 4 when
     *         the drive list buffer cannot be allocated; 0 for other kinds
     */
    public static native int apiDiscover(String unused, String controller, String kind, Collection<String> children);

    /**
     * Fills in a controller's attributes by replacing the value of every key
     * of the table.
     *
     * @param subsystem  subsystem number, decimal text
     * @param controller controller index, decimal text
     * @param attributes keys to answer; values are replaced
     * @return 5 when the controller information cannot be read (nothing is
     *         put); otherwise what the last of these events set: 256 for a key
     *         that is not recognised (its value becomes the empty text), or
     *         the status of a "driverVersion", "firmwareVersion" or
     *         "autoRebuildPolicy" query; 0 when none occurred
     */
    public static native int apiGetAttribute(String subsystem, String controller,
            Dictionary<String, String> attributes);

    /**
     * Changes controller settings to the values in the table.
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @param attributes settings to change
     * @return the status of the settings write, 0 for success; the status
     *         of the settings read when the settings could not be read (then
     *         nothing is written, but the buzzer, battery detection, port and
     *         transfer speed keys still act)
     */
    public static native int apiSetAttribute(String unused, String controller,
            Dictionary<String, String> attributes);

    /**
     * Runs a controller action: "logicalDriveCreateByExtent" or
     * "logicalDriveCreateBySize".
     *
     * @param subsystem  subsystem number, decimal text
     * @param controller controller index, decimal text
     * @param action     action name
     * @param parameters the action's parameters
     * @return 0 on success, 8 for an unknown action or a missing parameter,
     *         otherwise the library's status
     */
    public static native int apiAction(String subsystem, String controller, String action, String parameters);

    /**
     * Reads a controller's event log.
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @return the events as XML, {@code <eventSet><event>...</event></eventSet>};
     *         empty text when there are none or the log cannot be read
     */
    public static native String getEvents(String unused, String controller);
}
