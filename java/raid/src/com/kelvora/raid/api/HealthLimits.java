package com.kelvora.raid.api;

import java.util.Locale;
import java.util.Map;
import java.util.OptionalDouble;

/**
 * The limits sensor readings are judged against. The library gives none
 * of its own; these come from the configuration, and a limit that is not a
 * number ({@link Double#NaN}) is not judged. The defaults
 * ({@link #DEFAULTS}):
 *
 * <table>
 * <caption>Limits, their configuration keys and defaults</caption>
 * <tr><th>key</th><th>default</th><th>meaning</th></tr>
 * <tr><td>{@code enclosure_temperature_max}</td><td>50</td><td>°C, the highest enclosure temperature</td></tr>
 * <tr><td>{@code fan_rpm_min}</td><td>500</td><td>rpm, the slowest a fan may turn</td></tr>
 * <tr><td>{@code supply_tolerance_percent}</td><td>5</td><td>how far the 3.3 V, 5 V and 12 V
 *     supplies may be off their nominal voltage</td></tr>
 * <tr><td>{@code battery_temperature_max}</td><td>50</td><td>°C, the highest battery temperature</td></tr>
 * <tr><td>{@code battery_voltage_min}</td><td>none</td><td>mV, the lowest battery voltage</td></tr>
 * <tr><td>{@code battery_capacity_min}</td><td>none</td><td>the lowest remaining capacity, in the
 *     unit the battery record gives</td></tr>
 * <tr><td>{@code spares_min}</td><td>0</td><td>spares every redundant array should have; with 0 a
 *     missing spare is reported only for an array that had one (its log shows a rebuild onto a
 *     spare, or a spare assigned)</td></tr>
 * </table>
 *
 * @param enclosureTemperatureMax the highest enclosure temperature, °C
 * @param fanRpmMin the slowest a fan may turn, rpm
 * @param supplyTolerancePercent how far a supply may be off its nominal voltage, percent
 * @param batteryTemperatureMax the highest battery temperature, °C
 * @param batteryVoltageMin the lowest battery voltage, mV
 * @param batteryCapacityMin the lowest remaining battery capacity
 * @param sparesMin the spares every redundant array should have
 */
public record HealthLimits(double enclosureTemperatureMax, double fanRpmMin, double supplyTolerancePercent,
        double batteryTemperatureMax, double batteryVoltageMin, double batteryCapacityMin, int sparesMin) {
    /** The defaults of the table above. */
    public static final HealthLimits DEFAULTS = new HealthLimits(50, 500, 5, 50, Double.NaN, Double.NaN, 0);

    /**
     * The defaults with the values a configuration gives, by the keys of the
     * table above; "none" (or an empty value) turns a limit off.
     *
     * @param config the configuration's keys and values; other keys are ignored
     * @return the limits
     * @throws IllegalArgumentException naming the key when a value is not a number
     */
    public static HealthLimits of(Map<String, String> config) {
        HealthLimits d = DEFAULTS;
        int spares = d.sparesMin;
        String s = config.get("spares_min");
        if (s != null) {
            try {
                spares = Integer.parseInt(s.trim());
            } catch (NumberFormatException e) {
                throw new IllegalArgumentException("spares_min: not a whole number: " + s);
            }
            if (spares < 0) {
                throw new IllegalArgumentException("spares_min: below 0: " + s);
            }
        }
        return new HealthLimits(value(config, "enclosure_temperature_max", d.enclosureTemperatureMax),
                value(config, "fan_rpm_min", d.fanRpmMin), value(config, "supply_tolerance_percent",
                        d.supplyTolerancePercent),
                value(config, "battery_temperature_max", d.batteryTemperatureMax),
                value(config, "battery_voltage_min", d.batteryVoltageMin),
                value(config, "battery_capacity_min", d.batteryCapacityMin), spares);
    }

    private static double value(Map<String, String> config, String key, double fallback) {
        String v = config.get(key);
        if (v == null) {
            return fallback;
        }
        String t = v.trim().toLowerCase(Locale.ROOT);
        if (t.isEmpty() || t.equals("none")) {
            return Double.NaN;
        }
        try {
            double d = Double.parseDouble(t);
            if (Double.isNaN(d) || Double.isInfinite(d)) {
                throw new NumberFormatException(t);
            }
            return d;
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException(key + ": not a number: " + v);
        }
    }

    static Double limit(double v) {
        return Double.isNaN(v) ? null : v;
    }
}
