package com.kelvora.raid.api;

/**
 * The battery backup unit of a controller, as one read found it.
 *
 * @param present whether a battery is fitted
 * @param state the library's battery state code (0 to 127)
 * @param temperatureTenthsKelvin the temperature in tenths of a kelvin, as stored
 * @param voltageMillivolts the voltage in millivolts
 * @param capacity the remaining capacity in the library's raw units (thousandths of the unit shown)
 */
public record BatteryInfo(boolean present, int state, int temperatureTenthsKelvin, int voltageMillivolts,
        int capacity) {
    /**
     * The temperature in degrees Celsius.
     *
     * @return (tenths of a kelvin - 2731) / 10
     */
    public double temperatureCelsius() {
        return (temperatureTenthsKelvin - 2731) * 0.1;
    }

    /**
     * The voltage in volts.
     *
     * @return millivolts / 1000
     */
    public double voltageVolts() {
        return voltageMillivolts * 0.001;
    }

    /**
     * The remaining capacity in the unit shown to users.
     *
     * @return raw capacity / 1000
     */
    public double remainingCapacity() {
        return capacity * 0.001;
    }
}
