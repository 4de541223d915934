package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * A RAID subsystem: the group of controllers that share one subsystem number.
 * Subsystems are named by their number as decimal text, as listed by
 * {@link Host#apiDiscover(Collection)}.
 */
public final class Subsystem {
    static {
        Host.load();
    }

    private Subsystem() {
    }

    /**
     * Lists the controllers of a subsystem.
     *
     * @param subsystem   subsystem number, decimal text
     * @param controllers receives the controller indexes, decimal text ("%d")
     * @return 0 on success, 3 when no controller is present or the controller
     *         count cannot be read
     */
    public static native int apiDiscover(String subsystem, Collection<String> controllers);

    /**
     * Fills in the subsystem's attributes by replacing the value of every key
     * of the table. Keys match case-insensitively:
     * <ul>
     * <li>"modelName": the controller model of the subsystem number, e.g.
     * "Quilora Z200"; "Kelvora HBA (ID=0x...)" with the number in hexadecimal
     * for a number the bridge's model table does not know</li>
     * </ul>
     *
     * @param subsystem  subsystem number, decimal text
     * @param attributes keys to answer; values are replaced
     * @return 0 on success, 256 when a key is not recognised (its value becomes
     *         the empty text)
     */
    public static native int apiGetAttribute(String subsystem, Dictionary<String, String> attributes);

    /**
     * Names the user-interface schema file that describes this subsystem.
     *
     * @param subsystem subsystem number, decimal text
     * @return the schema file name, "P10Series.xml" by default
     */
    public static native String apiGetUISchema(String subsystem);

    /**
     * Subsystem attributes are read-only; this call changes nothing.
     *
     * @param subsystem  subsystem number, decimal text
     * @param attributes ignored
     * @return always 0
     */
    public static native int apiSetAttribute(String subsystem, Dictionary<String, String> attributes);

    /**
     * Subsystems have no actions; this call does nothing.
     *
     * @param subsystem  subsystem number, decimal text
     * @param action     ignored
     * @param parameters ignored
     * @return always 0
     */
    public static native int apiAction(String subsystem, String action, String parameters);
}
