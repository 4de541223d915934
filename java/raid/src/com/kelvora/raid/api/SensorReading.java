package com.kelvora.raid.api;

import java.util.OptionalDouble;

/**
 * One reading of a sensor (an enclosure's fan, temperature or supply, or the
 * battery's), with the limits it was judged against. The library gives no
 * limits of its own: they come from {@link HealthLimits}.
 *
 * @param controller the controller's index
 * @param kind what is measured
 * @param enclosure the enclosure number, -1 for the battery
 * @param index the sensor's position among those of its kind in the enclosure, from 0
 * @param value the reading, in {@link Kind#unit()}
 * @param lowLimit the lowest value within the limits, when there is one, or null (see {@link #low()})
 * @param highLimit the highest value within the limits, when there is one, or null (see {@link #high()})
 */
public record SensorReading(int controller, Kind kind, int enclosure, int index, double value, Double lowLimit,
        Double highLimit) {
    /** What a sensor measures. */
    public enum Kind {
        /** A fan's speed. */
        FAN("rpm"),
        /** An enclosure's temperature. */
        TEMPERATURE("°C"),
        /** The 3.3 V supply. */
        SUPPLY_3V3("mV"),
        /** The 5 V supply. */
        SUPPLY_5V("mV"),
        /** The 12 V supply. */
        SUPPLY_12V("mV"),
        /** The battery's temperature. */
        BATTERY_TEMPERATURE("°C"),
        /** The battery's voltage. */
        BATTERY_VOLTAGE("mV"),
        /** The battery's remaining capacity, in the unit the library gives (its raw value / 1000). */
        BATTERY_CAPACITY("");

        private final String unit;

        Kind(String unit) {
            this.unit = unit;
        }

        /**
         * The unit of the readings.
         *
         * @return "rpm", "°C", "mV" or "" for the battery's capacity
         */
        public String unit() {
            return unit;
        }

        /**
         * The kind as a lower-case word, e.g. "fan", "supply_3v3", "battery_voltage".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /**
     * Whether the reading is within its limits (true when it has none).
     *
     * @return false when it is below {@link #low()} or above {@link #high()}
     */
    public boolean withinLimits() {
        return !(lowLimit != null && value < lowLimit) && !(highLimit != null && value > highLimit);
    }

    /**
     * The sensor as a reason names it, e.g. {@code controller 0 enclosure 1 fan 2} or
     * {@code controller 0 battery temperature}.
     *
     * @return the words
     */
    public String label() {
        String where = "controller " + controller + (enclosure < 0 ? " battery" : " enclosure " + enclosure);
        switch (kind) {
            case FAN:
                return where + " fan " + index;
            case TEMPERATURE:
                return where + " temperature sensor " + index;
            case SUPPLY_3V3:
                return where + " 3.3 V supply";
            case SUPPLY_5V:
                return where + " 5 V supply";
            case SUPPLY_12V:
                return where + " 12 V supply";
            case BATTERY_TEMPERATURE:
                return where + " temperature";
            case BATTERY_VOLTAGE:
                return where + " voltage";
            default:
                return where + " remaining capacity";
        }
    }

    /**
     * {@link #lowLimit()}, when it is not null.
     *
     * @return the value, or empty
     */
    public OptionalDouble low() {
        return lowLimit == null ? OptionalDouble.empty() : OptionalDouble.of(lowLimit);
    }

    /**
     * {@link #highLimit()}, when it is not null.
     *
     * @return the value, or empty
     */
    public OptionalDouble high() {
        return highLimit == null ? OptionalDouble.empty() : OptionalDouble.of(highLimit);
    }
}
