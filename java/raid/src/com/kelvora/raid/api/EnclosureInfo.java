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
 * @param fanSpeeds the readings of the fans (revolutions per minute)
 * @param temperatures the readings of the temperature sensors (degrees Celsius)
 * @param supply3Millivolts the 3.3 V supply in millivolts, when it has a sensor
 * @param supply5Millivolts the 5 V supply in millivolts, when it has a sensor
 * @param supply12Millivolts the 12 V supply in millivolts, when it has a sensor
 */
public record EnclosureInfo(int number, int type, int fanCount, int temperatureCount, int voltageCount,
        int carrierCount, List<Integer> fanSpeeds, List<Integer> temperatures, OptionalLong supply3Millivolts,
        OptionalLong supply5Millivolts, OptionalLong supply12Millivolts) {
    /** The unit of {@link #fanSpeeds()}: revolutions per minute. */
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
     * @param fanSpeeds the fan readings
     * @param temperatures the temperature readings
     * @param supply3Millivolts the 3.3 V supply
     * @param supply5Millivolts the 5 V supply
     * @param supply12Millivolts the 12 V supply
     */
    public EnclosureInfo {
        fanSpeeds = List.copyOf(fanSpeeds);
        temperatures = List.copyOf(temperatures);
    }
}
