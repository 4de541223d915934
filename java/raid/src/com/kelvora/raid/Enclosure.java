package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * An enclosure on a controller, named by its three-digit decimal identifier
 * as listed by {@code Controller.apiDiscover(..., "EC", ...)}.
 */
public final class Enclosure {
    static {
        Host.load();
    }

    private Enclosure() {
    }

    /**
     * Fills in an enclosure's attributes by replacing the value of every key
     * of the table. Keys match case-insensitively; numbers are decimal text:
     * <ul>
     * <li>"enclosureType": the enclosure's type code</li>
     * <li>"numberOfFan": how many fans it has</li>
     * <li>"numberOfTemperature": how many temperature sensors</li>
     * <li>"numberOfVoltage": how many voltage sensors</li>
     * <li>"numberOfCarrier": how many drive carriers</li>
     * <li>"fanSpeed", "fanSpeed0", "fanSpeed1", "fanSpeed2": the speed of the first
     * (both "fanSpeed" and "fanSpeed0"), second and third fan, revolutions
     * per minute</li>
     * <li>"temperature", "temperature0", "temperature1", "temperature2": the
     * first (both "temperature" and "temperature0"), second and third
     * temperature, degrees Celsius</li>
     * <li>"voltage3", "voltage5", "voltage12": the 3.3 V, 5 V and 12 V supplies,
     * volts, two decimals</li>
     * </ul>
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @param enclosure  enclosure identifier, decimal text
     * @param attributes keys to answer; values are replaced
     * @return 0 on success, 11 when the enclosure cannot be read,
     *         256 when a key is not recognised (its value becomes ""); a
     *         sensor the enclosure lacks also reads "" without a code
     */
    public static native int apiGetAttribute(String unused, String controller, String enclosure,
            Dictionary<String, String> attributes);

    /**
     * Enclosure attributes are read-only; this call changes nothing.
     *
     * @param unused     not read
     * @param controller ignored
     * @param enclosure  ignored
     * @param attributes ignored
     * @return always 0
     */
    public static native int apiSetAttribute(String unused, String controller, String enclosure,
            Dictionary<String, String> attributes);

    /**
     * Enclosures have no actions; this call does nothing.
     *
     * @param unused     not read
     * @param controller ignored
     * @param enclosure  ignored
     * @param action     ignored
     * @param parameters ignored
     * @return always 0
     */
    public static native int apiAction(String unused, String controller, String enclosure, String action,
            String parameters);

    /**
     * Enclosures have nothing listed below them; this call lists nothing.
     *
     * @param unused     not read
     * @param controller ignored
     * @param enclosure  ignored
     * @param list       left as it is
     * @return always 0
     */
    public static native int apiDiscover(String unused, String controller, String enclosure,
            Collection<String> list);
}
