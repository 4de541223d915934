package com.kelvora.raid.api;

import java.util.List;
import java.util.Optional;

/**
 * The health of one controller beside its arrays and drives: whether it
 * could be read, its battery and its enclosures' sensors.
 *
 * @param index the controller's index
 * @param subsystem the number of its subsystem
 * @param info the controller's information, empty when it could not be read
 * @param battery the battery, empty when none is fitted or it could not be read
 * @param sensors the readings of the battery and of every enclosure's sensors
 * @param failures what could not be read
 * @param severity the worst severity of the controller's findings (its arrays' and drives' included)
 */
public record ControllerHealth(int index, int subsystem, Optional<ControllerInfo> info,
        Optional<BatteryInfo> battery, List<SensorReading> sensors, List<ReadFailure> failures,
        HealthSeverity severity) {
    /**
     * Keeps the lists immutable.
     *
     * @param index the controller's index
     * @param subsystem the number of its subsystem
     * @param info the controller's information
     * @param battery the battery
     * @param sensors the sensor readings
     * @param failures what could not be read
     * @param severity the worst severity of its findings
     */
    public ControllerHealth {
        sensors = List.copyOf(sensors);
        failures = List.copyOf(failures);
    }
}
