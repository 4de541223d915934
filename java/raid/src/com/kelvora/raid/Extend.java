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
     * the table. Keys match case-insensitively; numbers are decimal text:
     * <ul>
     * <li>"startLBA": the first logical block of the extent</li>
     * <li>"size": the extent's size, bytes</li>
     * <li>"arrayID": the logical drive the extent belongs to, three digits</li>
     * <li>"status", "assignmentStatus": what the extent is used for:
     * "0" free, "1" in an array, "2" dedicated spare of an array, "3" global
     * spare, "4" not valid, "5" unassigned</li>
     * <li>"functionalStatus": "1" when the extent works, "0" when it failed</li>
     * <li>"maintenanceStatus": the operation running on it: "0" none, "1"
     * rebuilding, "2" failed, "3" synchronising, "4" initialising, "5" media
     * patrol</li>
     * </ul>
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
     * Runs an extent action. Action names match case-insensitively;
     * parameters are elements with the value in the attribute "value",
     * numbers as decimal text:
     * <ul>
     * <li>"extentSpare": makes the extent a spare, dedicated to the logical
     * drive {@code <logicalDrive value='LD'/>}</li>
     * <li>"extentFree": frees the extent</li>
     * <li>"extentSplit": splits the extent in two at
     * {@code <offset value='BYTES'/>}</li>
     * <li>"extentDelete": deletes the extent</li>
     * <li>"extentAddToArray": adds the extent to the logical drive
     * {@code <logicalDrive value='LD'/>}</li>
     * </ul>
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param extent        extent position, decimal text
     * @param action        action name
     * @param parameters    the action's parameter text; null reads as empty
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
