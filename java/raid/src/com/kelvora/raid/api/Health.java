package com.kelvora.raid.api;

import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Predicate;

/**
 * The health of the whole machine as one read found it: every array with
 * its members, redundancy left and running operation, every physical drive,
 * every controller's battery and sensors, and the findings, each with its
 * severity and its reason in words. The machine's severity is the worst of
 * its findings ({@link HealthSeverity#OK} when there is none): "healthy"
 * only when nothing is at risk and everything could be read.
 *
 * <pre>{@code
 * try (RaidSystem raid = RaidSystem.open()) {
 *     Health h = Health.read(raid);
 *     h.findings().forEach(f -> System.out.println(f.severity() + " " + f.reason()));
 *     System.exit(h.exitStatus());
 * }
 * }</pre>
 *
 * @param time when the machine was read
 * @param severity the worst severity of the findings, {@link HealthSeverity#OK} when there is none
 * @param findings what was found wrong, the worst first
 * @param controllers the controllers, by index
 * @param arrays the arrays of every controller, by controller and number
 * @param drives the physical drives of every controller, by controller and number
 * @param reading the read the judgement was made on
 */
public record Health(Instant time, HealthSeverity severity, List<Finding> findings,
        List<ControllerHealth> controllers, List<ArrayHealth> arrays, List<DriveHealth> drives,
        MachineReading reading) {
    /**
     * Keeps the lists immutable.
     *
     * @param time when the machine was read
     * @param severity the worst severity of the findings
     * @param findings what was found wrong
     * @param controllers the controllers
     * @param arrays the arrays
     * @param drives the physical drives
     * @param reading the read judged
     */
    public Health {
        findings = List.copyOf(findings);
        controllers = List.copyOf(controllers);
        arrays = List.copyOf(arrays);
        drives = List.copyOf(drives);
    }

    /**
     * Reads and judges the machine with the default limits.
     *
     * @param raid the open session
     * @return the health; a machine that cannot be read is judged {@link HealthSeverity#UNKNOWN}, not thrown
     */
    public static Health read(RaidSystem raid) {
        return read(raid, HealthLimits.DEFAULTS);
    }

    /**
     * Reads and judges the machine.
     *
     * @param raid the open session
     * @param limits the limits sensor readings are judged against
     * @return the health
     */
    public static Health read(RaidSystem raid, HealthLimits limits) {
        return judge(MachineReading.read(raid), limits);
    }

    /**
     * Judges a read of the machine. The same read always gives the same health.
     *
     * @param reading the read
     * @param limits the limits sensor readings are judged against
     * @return the health
     */
    public static Health judge(MachineReading reading, HealthLimits limits) {
        return HealthJudge.judge(reading, limits);
    }

    /**
     * The exit status of a check of this health, a bit mask: 0 healthy, 1 degraded (redundancy
     * reduced, a drive failed, no spare left where one was configured, a reading out of its
     * limits), 2 an array offline, 4 something could not be read; several may be set (5 is
     * degraded and something unreadable).
     *
     * @return 0 to 7
     */
    public int exitStatus() {
        int bits = 0;
        for (Finding f : findings) {
            bits |= f.severity().exitBit();
        }
        return bits;
    }

    /**
     * Whether nothing is at risk and everything could be read.
     *
     * @return true when there is no finding
     */
    public boolean healthy() {
        return findings.isEmpty();
    }

    /**
     * The findings of one controller.
     *
     * @param controller the controller's index
     * @return its findings, the worst first
     */
    public List<Finding> findings(int controller) {
        return findings.stream().filter(f -> f.controller() == controller).toList();
    }

    /**
     * The arrays in a state.
     *
     * @param state the state
     * @return the arrays
     */
    public List<ArrayHealth> arrays(ArrayHealth.State state) {
        return arrays.stream().filter(a -> a.state() == state).toList();
    }

    /**
     * The health in a few words for a summary line: "healthy" when there is
     * no finding, else what was found counted, e.g. "1 array offline,
     * 1 degraded, 1 drive failed, 2 unreadable".
     *
     * @return the words
     */
    public String summary() {
        if (findings.isEmpty()) {
            return "healthy";
        }
        List<String> parts = new ArrayList<>();
        count(parts, k -> k == Finding.Kind.ARRAY_OFFLINE, "array offline", "arrays offline");
        count(parts, k -> k == Finding.Kind.ARRAY_DEGRADED, "degraded", "degraded");
        count(parts, k -> k == Finding.Kind.ARRAY_REBUILDING, "rebuilding", "rebuilding");
        count(parts, k -> k == Finding.Kind.REBUILD_ABORTED, "rebuild aborted", "rebuilds aborted");
        count(parts, k -> k == Finding.Kind.ARRAY_UNKNOWN, "array in an unknown state", "arrays in an unknown state");
        count(parts, k -> k == Finding.Kind.NO_SPARE, "without a spare", "without a spare");
        count(parts, k -> k == Finding.Kind.DRIVE_FAILED, "drive failed", "drives failed");
        count(parts, k -> k == Finding.Kind.SMART_PREDICTED_FAILURE, "drive predicting failure",
                "drives predicting failure");
        count(parts, k -> k == Finding.Kind.SENSOR_OUT_OF_LIMITS, "sensor out of limits", "sensors out of limits");
        count(parts, k -> k == Finding.Kind.MACHINE_UNREADABLE || k == Finding.Kind.CONTROLLER_UNREADABLE
                || k == Finding.Kind.PART_UNREADABLE || k == Finding.Kind.DRIVE_UNREADABLE
                || k == Finding.Kind.MEMBER_UNREADABLE, "unreadable", "unreadable");
        return String.join(", ", parts);
    }

    private void count(List<String> parts, Predicate<Finding.Kind> kind, String one, String many) {
        long n = findings.stream().filter(f -> kind.test(f.kind())).count();
        if (n > 0) {
            parts.add(n + " " + (n == 1 ? one : many));
        }
    }
}
