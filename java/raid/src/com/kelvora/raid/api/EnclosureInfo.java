package com.kelvora.raid.api;

import java.util.List;
import java.util.OptionalLong;

/**
 * One drive enclosure as one read found it. The sensors are those the
 * enclosure's status table lists, in its order.
 *
 * @param number the enclosure number
 * @param type the library's enclosure type code
 * @param fanCount the number of fans the enclosure has
 * @param temperatureCount the number of temperature sensors
 * @param voltageCount the number of voltage sensors
 * @param carrierCount the number of drive carriers
 * @param fanSpeedsRpm the readings of the fans, in revolutions per minute
 * @param temperaturesCelsius the readings of the temperature sensors, in degrees Celsius
 * @param supply3Millivolts the 3.3 V supply in millivolts, or null when it has no sensor (see {@link #supply3()})
 * @param supply5Millivolts the 5 V supply in millivolts, or null when it has no sensor (see {@link #supply5()})
 * @param supply12Millivolts the 12 V supply in millivolts, or null when it has no sensor (see {@link #supply12()})
 */
public record EnclosureInfo(int number, int type, int fanCount, int temperatureCount, int voltageCount,
        int carrierCount, List<Integer> fanSpeedsRpm, List<Integer> temperaturesCelsius, Long supply3Millivolts,
        Long supply5Millivolts, Long supply12Millivolts) {
    /** The unit of {@link #fanSpeedsRpm()}: revolutions per minute. */
    public static final String FAN_SPEED_UNIT = "rpm";

    /**
     * Keeps the sensor lists immutable.
     *
     * @param number the enclosure number
     * @param type the library's enclosure type code
     * @param fanCount the number of fans
     * @param temperatureCount the number of temperature sensors
     * @param voltageCount the number of voltage sensors
     * @param carrierCount the number of drive carriers
     * @param fanSpeedsRpm the fan readings
     * @param temperaturesCelsius the temperature readings
     * @param supply3Millivolts the 3.3 V supply, or null
     * @param supply5Millivolts the 5 V supply, or null
     * @param supply12Millivolts the 12 V supply, or null
     */
    public EnclosureInfo {
        fanSpeedsRpm = List.copyOf(fanSpeedsRpm);
        temperaturesCelsius = List.copyOf(temperaturesCelsius);
    }

    /**
     * The 3.3 V supply, when it has a sensor.
     *
     * @return its reading in millivolts, or empty
     */
    public OptionalLong supply3() {
        return optional(supply3Millivolts);
    }

    /**
     * The 5 V supply, when it has a sensor.
     *
     * @return its reading in millivolts, or empty
     */
    public OptionalLong supply5() {
        return optional(supply5Millivolts);
    }

    /**
     * The 12 V supply, when it has a sensor.
     *
     * @return its reading in millivolts, or empty
     */
    public OptionalLong supply12() {
        return optional(supply12Millivolts);
    }

    private static OptionalLong optional(Long millivolts) {
        return millivolts == null ? OptionalLong.empty() : OptionalLong.of(millivolts);
    }
}
