package com.kelvora.raid.api;

import com.kelvora.raid.internal.Layout;

/**
 * The battery backup unit of a controller, as one read found it. The
 * battery record keeps its temperature in tenths of a kelvin: the record
 * gives it in degrees Celsius, as the enclosures' temperatures are, and the
 * field as stored in {@link #temperatureTenthsKelvin()}.
 *
 * @param present whether a battery is fitted
 * @param state the battery's state ({@link BatteryState#UNKNOWN} for a code none names, which
 *        {@code stateCode} keeps)
 * @param stateCode the library's battery state code (0 to 127)
 * @param temperatureCelsius the temperature in degrees Celsius: (tenths of a kelvin - 2731) / 10
 * @param voltageMillivolts the voltage in millivolts
 * @param capacity the remaining capacity in the library's raw units (thousandths of the unit shown)
 */
public record BatteryInfo(boolean present, BatteryState state, int stateCode, double temperatureCelsius,
        int voltageMillivolts, int capacity) {
    /**
     * Checks that the state agrees with its code.
     *
     * @param present whether a battery is fitted
     * @param state the state, or null for the state of {@code stateCode}
     * @param stateCode the library's code
     * @param temperatureCelsius the temperature in degrees Celsius
     * @param voltageMillivolts the voltage in millivolts
     * @param capacity the remaining capacity in raw units
     * @throws IllegalArgumentException when {@code state} is not the state of {@code stateCode}
     */
    public BatteryInfo {
        state = BatteryState.agreeing(state, stateCode);
    }

    /**
     * A battery as its record holds it: the temperature in tenths of a kelvin.
     *
     * @param present whether a battery is fitted
     * @param stateCode the library's battery state code
     * @param temperatureTenthsKelvin the temperature field, in tenths of a kelvin
     * @param voltageMillivolts the voltage in millivolts
     * @param capacity the remaining capacity in raw units
     * @return the battery
     */
    public static BatteryInfo ofRecord(boolean present, int stateCode, int temperatureTenthsKelvin,
            int voltageMillivolts, int capacity) {
        return new BatteryInfo(present, null, stateCode, (temperatureTenthsKelvin - 2731) * 0.1, voltageMillivolts,
                capacity);
    }

    /**
     * The temperature field as the record stores it.
     *
     * @return the temperature in tenths of a kelvin: {@link #temperatureCelsius()} &times; 10 + 2731
     */
    public int temperatureTenthsKelvin() {
        return (int) Math.round(temperatureCelsius * 10) + 2731;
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
        return capacity * Layout.BatteryInfo.CAPACITY.scale();
    }
}
