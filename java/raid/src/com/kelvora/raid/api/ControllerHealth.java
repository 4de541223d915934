package com.kelvora.raid.api;

import java.util.List;
import java.util.Optional;

/**
 * The health of one controller beside its arrays and drives: whether it
 * could be read, its battery and its enclosures' sensors.
 *
 * @param index the controller's index
 * @param subsystem the number of its subsystem
 * @param controllerInfo the controller's information, null when it could not be read (see {@link #info()})
 * @param batteryInfo the battery, null when none is fitted or it could not be read (see {@link #battery()})
 * @param sensors the readings of the battery and of every enclosure's sensors
 * @param failures what could not be read
 * @param severity the worst severity of the controller's findings (its arrays' and drives' included)
 */
public record ControllerHealth(int index, int subsystem, ControllerInfo controllerInfo,
        BatteryInfo batteryInfo, List<SensorReading> sensors, List<ReadFailure> failures,
        HealthSeverity severity) {
    /**
     * Keeps the lists immutable.
     *
     * @param index the controller's index
     * @param subsystem the number of its subsystem
     * @param controllerInfo the controller's information, or null (see {@link #info()})
     * @param batteryInfo the battery, or null (see {@link #battery()})
     * @param sensors the sensor readings
     * @param failures what could not be read
     * @param severity the worst severity of its findings
     */
    public ControllerHealth {
        sensors = List.copyOf(sensors);
        failures = List.copyOf(failures);
    }

    /**
     * {@link #controllerInfo()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<ControllerInfo> info() {
        return Optional.ofNullable(controllerInfo);
    }

    /**
     * {@link #batteryInfo()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<BatteryInfo> battery() {
        return Optional.ofNullable(batteryInfo);
    }
}
