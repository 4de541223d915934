package com.kelvora.raid;

import java.util.Dictionary;

/**
 * The backup battery of a controller.
 */
public final class Battery {
    static {
        Host.load();
    }

    private Battery() {
    }

    /**
     * Fills in the battery's attributes by replacing the value of every key
     * of the table. Keys match case-insensitively:
     * <ul>
     * <li>"batteryExist": "1" when a battery is fitted, else "0"</li>
     * <li>"batteryState": state code, 0 to 127</li>
     * <li>"batteryTemperature": degrees Celsius, two decimals</li>
     * <li>"batteryVoltage": volts, two decimals</li>
     * <li>"remainingCapacity": remaining charge, two decimals</li>
     * </ul>
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @param attributes keys to answer; values are replaced
     * @return 0 on success, 17 when the battery information cannot be read
     *         (the table is left untouched), 256 when a key is not recognised
     *         (its value becomes "0")
     */
    public static native int apiGetAttribute(String unused, String controller,
            Dictionary<String, String> attributes);

    /**
     * Battery attributes are read-only; this call changes nothing.
     *
     * @param unused     not read
     * @param controller ignored
     * @param attributes ignored
     * @return always 0
     */
    public static native int apiSetAttribute(String unused, String controller,
            Dictionary<String, String> attributes);

    /**
     * Batteries have no actions; this call does nothing.
     *
     * @param unused     not read
     * @param controller ignored
     * @param action     ignored
     * @param parameters ignored
     * @return always 0
     */
    public static native int apiAction(String unused, String controller, String action, String parameters);
}
