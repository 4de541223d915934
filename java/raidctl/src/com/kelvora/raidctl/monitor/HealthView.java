package com.kelvora.raidctl.monitor;

import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.concurrent.Flow;
import java.util.function.Consumer;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.ArrayHealth;
import com.kelvora.raid.api.ControllerHealth;
import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.ControllerReading;
import com.kelvora.raid.api.DriveHealth;
import com.kelvora.raid.api.Event;
import com.kelvora.raid.api.EventBatch;
import com.kelvora.raid.api.EventPosition;
import com.kelvora.raid.api.Finding;
import com.kelvora.raid.api.Health;
import com.kelvora.raid.api.HealthLimits;
import com.kelvora.raid.api.HealthSeverity;
import com.kelvora.raid.api.HealthUpdate;
import com.kelvora.raid.api.HealthWatch;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.OperationProgress;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidSystem;
import com.kelvora.raid.api.SensorReading;
import com.kelvora.raid.api.Severity;

/**
 * The machine through the typed API's health model: every look and every
 * scrape is one {@link Health#read} with the configured limits; the
 * monitor and the metrics only put its findings and states into their
 * words and numbers.
 */
public final class HealthView implements MachineView {
    private final RaidSystem raid;
    private final HealthLimits limits;
    private final Severity eventSeverity;
    private final Object lock = new Object();

    private HealthView(RaidSystem raid, HealthLimits limits, Severity eventSeverity) {
        this.raid = raid;
        this.limits = limits;
        this.eventSeverity = eventSeverity;
    }

    /**
     * Opens a library session for the monitor or the metrics.
     *
     * @param config the configuration: limits and the events' severity
     * @return the view
     * @throws com.kelvora.raid.api.RaidException when the library cannot be opened
     */
    public static HealthView open(MonitorConfig config) {
        String severity = config.get("event-severity");
        Severity from = switch (severity) {
            case "information" -> Severity.INFORMATION;
            case "error" -> Severity.ERROR;
            case "none" -> null;
            default -> Severity.WARNING;
        };
        return new HealthView(RaidSystem.open(), config.limits(), from);
    }

    /** One read and judgement; reads are made one at a time (the monitor's round and a scrape). */
    private Health health() {
        synchronized (lock) {
            return Health.read(raid, limits);
        }
    }

    @Override
    public Look look(Map<Integer, String> cursors) {
        return look(health(), cursors, eventSeverity);
    }

    /**
     * Watches the machine through the typed API's subscription: one look every interval on its
     * shared scheduler, each look that changed something handed to {@code onLook} as a look of the
     * monitor's, in order.
     *
     * @param interval the seconds between looks
     * @param cursors the event log positions read up to, by controller
     * @param onLook what to do with a look
     * @param onEnd told when the watch ends because the machine could not be looked at any more
     * @return the watch, to close
     */
    public AutoCloseable watch(int interval, Map<Integer, String> cursors, Consumer<Look> onLook,
            Consumer<Throwable> onEnd) {
        Map<Integer, EventPosition> from = new HashMap<>();
        cursors.forEach((c, text) -> position(text).ifPresent(p -> from.put(c, p)));
        // the controllers whose events the watch reports from a position read before
        Set<Integer> resumed = new HashSet<>(from.keySet());
        HealthWatch watch = HealthWatch.start(raid, Duration.ofSeconds(interval), limits, from);
        watch.subscribe(new Flow.Subscriber<HealthUpdate>() {
            @Override
            public void onSubscribe(Flow.Subscription subscription) {
                subscription.request(Long.MAX_VALUE);
            }

            @Override
            public void onNext(HealthUpdate update) {
                onLook.accept(look(update.health(), update.events(), resumed, eventSeverity));
                // from the second look on every controller's events are new
                resumed.addAll(update.events().keySet());
            }

            @Override
            public void onError(Throwable failure) {
                onEnd.accept(failure);
            }

            @Override
            public void onComplete() {
                // closed
            }
        });
        return watch;
    }

    private static Optional<EventPosition> position(String text) {
        try {
            return text == null ? Optional.empty() : Optional.of(EventPosition.parse(text));
        } catch (IllegalArgumentException notOne) {
            return Optional.empty();
        }
    }

    /**
     * The look of a health judged now, with the events past the cursors.
     *
     * @param health the health
     * @param cursors the positions read up to, by controller
     * @param eventSeverity the lowest severity of events to report, null for none
     * @return the look
     */
    static Look look(Health health, Map<Integer, String> cursors, Severity eventSeverity) {
        Map<Integer, EventBatch> batches = new HashMap<>();
        Set<Integer> known = new HashSet<>();
        for (ControllerReading c : health.reading().controllers()) {
            if (c.events().isEmpty()) {
                continue;
            }
            List<Event> log = c.events().get();
            Optional<EventPosition> since = position(cursors.get(c.index()));
            if (since.isPresent()) {
                known.add(c.index());
                batches.put(c.index(), since.get().next(log));
            } else {
                batches.put(c.index(), new EventBatch(List.of(), EventPosition.after(log), false));
            }
        }
        return look(health, batches, known, eventSeverity);
    }

    /**
     * The look of a health: its findings in the monitor's words, and the events of the batches.
     *
     * @param health the health
     * @param batches per controller, the events past the position it was read from
     * @param resumed the controllers whose batch continues from a position of an earlier look (for the
     *        others it only gives the position: a log's history is no news)
     * @param eventSeverity the lowest severity of events to report, null for none
     * @return the look
     */
    static Look look(Health health, Map<Integer, EventBatch> batches, Set<Integer> resumed, Severity eventSeverity) {
        Map<String, Look.Finding> findings = new HashMap<>();
        for (Finding f : health.findings()) {
            Words w = words(f);
            findings.put(f.key(), new Look.Finding(f.controller(), w.event(), w.cleared(),
                    label(health, f) + ": " + w.phrase(), object(f), w.priority(), f.reason(), group(f)));
        }
        Set<Integer> unread = new HashSet<>();
        if (health.reading().failure().isPresent()) {
            unread.add(-1);
        }
        for (ControllerReading c : health.reading().controllers()) {
            if (!c.failures().isEmpty()) {
                // a part not read: what was said of this controller stands until it is read again
                unread.add(c.index());
            }
        }
        Map<Integer, Look.Events> events = new HashMap<>();
        batches.forEach((controller, batch) -> {
            List<Alert> alerts = new ArrayList<>();
            if (resumed.contains(controller)) {
                for (Event e : batch.events()) {
                    if (eventSeverity != null && e.severity().code() >= eventSeverity.code()) {
                        alerts.add(alert(controller, e));
                    }
                }
            }
            events.put(controller, new Look.Events(batch.position().toString(), alerts,
                    resumed.contains(controller) && batch.wrapped(), -1));
        });
        return new Look(health.time(), findings, events, unread);
    }

    private static Alert alert(int controller, Event e) {
        Priority p = switch (e.severity()) {
            case ERROR -> Priority.ERR;
            case WARNING -> Priority.WARNING;
            default -> Priority.INFO;
        };
        String array = e.arrayName().isEmpty() ? "" : " (array \"" + e.arrayName() + "\")";
        return new Alert("Event", "controller " + controller, p, e.text() + array + " [event 0x"
                + String.format("%08x", e.id()) + "]", e.time());
    }

    /**
     * What an alert of a finding's kind is called when it appears and when it goes, what is said when
     * it goes, and how urgent it is.
     */
    private record Words(String event, String cleared, String phrase, Priority priority) {
    }

    private static Words words(Finding f) {
        boolean battery = f.subject() == Finding.Subject.BATTERY;
        return switch (f.kind()) {
            case MACHINE_UNREADABLE -> new Words("MachineUnreadable", "MachineReadable",
                    "the controllers can be listed again", Priority.ERR);
            case CONTROLLER_UNREADABLE -> new Words("ControllerUnreadable", "ControllerReadable", "read again",
                    Priority.ERR);
            case PART_UNREADABLE -> new Words("PartUnreadable", "PartReadable", "read again in full", Priority.WARNING);
            case ARRAY_OFFLINE -> new Words("ArrayOffline", "ArrayOnline", "no longer offline", Priority.CRIT);
            case ARRAY_DEGRADED -> new Words("ArrayDegraded", "ArrayRecovered", "no longer degraded", Priority.ERR);
            case ARRAY_REBUILDING -> new Words("RebuildStarted", "RebuildFinished", "the rebuild finished",
                    Priority.WARNING);
            case ARRAY_UNKNOWN -> new Words("ArrayStateUnknown", "ArrayStateKnown", "its state is known again",
                    Priority.WARNING);
            case MEMBER_UNREADABLE -> new Words("MemberUnreadable", "MemberReadable", "its members read again",
                    Priority.WARNING);
            case REBUILD_ABORTED -> new Words("RebuildAborted", "", "", Priority.ERR);
            case NO_SPARE -> new Words("NoSpare", "SpareAvailable", "a spare is available again", Priority.WARNING);
            case DRIVE_FAILED -> new Words("DriveFailed", "DriveReplaced", "no longer failed", Priority.ERR);
            case DRIVE_UNREADABLE -> new Words("DriveUnreadable", "DriveReadable", "read again", Priority.WARNING);
            case SMART_PREDICTED_FAILURE -> new Words("SmartTrouble", "SmartClear", "SMART no longer predicts a failure",
                    Priority.ERR);
            case SENSOR_OUT_OF_LIMITS -> battery
                    ? new Words("BatteryOutOfLimits", "BatteryWithinLimits", "within its limits again", Priority.WARNING)
                    : new Words("SensorOutOfLimits", "SensorWithinLimits", "within its limits again", Priority.WARNING);
        };
    }

    /** The object of a finding as its reason names it (an array with its name). */
    private static String label(Health health, Finding f) {
        if (f.subject() == Finding.Subject.LOGICAL_DRIVE) {
            for (ArrayHealth a : health.arrays()) {
                if (a.controller() == f.controller() && a.number() == f.number()) {
                    return a.label();
                }
            }
        }
        return object(f);
    }

    /**
     * The findings that tell an array's state: when one goes and another comes in the same look,
     * only the new one is said ("rebuild aborted", not also "rebuild finished").
     */
    private static String group(Finding f) {
        return switch (f.kind()) {
            case ARRAY_OFFLINE, ARRAY_DEGRADED, ARRAY_REBUILDING, ARRAY_UNKNOWN, REBUILD_ABORTED ->
                    "array/" + f.controller() + "/" + f.number();
            default -> f.key();
        };
    }

    /** The object of a finding: "controller 0 logical drive 1", "controller 0 enclosure 1 fan 2" ... */
    static String object(Finding f) {
        if (f.controller() < 0) {
            return "machine";
        }
        String c = "controller " + f.controller();
        String part = f.part().isEmpty() ? "" : " " + f.part();
        return switch (f.subject()) {
            case MACHINE -> "machine";
            case CONTROLLER -> c + part;
            case LOGICAL_DRIVE -> c + " logical drive " + f.number() + part;
            case PHYSICAL_DRIVE -> c + " physical drive " + f.number() + part;
            case ENCLOSURE -> c + " enclosure " + f.number() + part;
            case BATTERY -> c + " battery" + part;
        };
    }

    @Override
    public String metrics() {
        Instant started = Instant.now();
        Health health = health();
        return metrics(health, Duration.between(started, Instant.now()));
    }

    /** The metrics that say who read the machine, when, and whether the library answered. */
    private static MetricsText head(Instant time, Duration took, boolean up) {
        MetricsText m = new MetricsText();
        m.family("raid_monitor_info", "gauge", "The raidctl that reads the metrics: its version, as a label.");
        String version = HealthView.class.getPackage().getImplementationVersion();
        m.sample("raid_monitor_info", 1, "version", version == null ? "unknown" : version);
        m.family("raid_metrics_read_timestamp_seconds", "gauge", "When the machine was read, in seconds since 1970.");
        m.sample("raid_metrics_read_timestamp_seconds", time.toEpochMilli() / 1000.0);
        m.family("raid_metrics_read_duration_seconds", "gauge", "How long the read of the machine took.");
        m.sample("raid_metrics_read_duration_seconds", took.toNanos() / 1e9);
        m.family("raid_machine_up", "gauge",
                "1 when the RAID library opened and listed the controllers, 0 when it could not.");
        m.sample("raid_machine_up", up ? 1 : 0);
        return m;
    }

    /**
     * The metrics when the library could not even be opened: who read, when, and
     * {@code raid_machine_up 0}.
     *
     * @param time when it was tried
     * @return the exposition
     */
    public static String unavailableMetrics(Instant time) {
        return head(time, Duration.ZERO, false).text();
    }

    /**
     * The metrics of a health.
     *
     * @param health the health
     * @param took how long its read took
     * @return the exposition
     */
    static String metrics(Health health, Duration took) {
        MetricsText m = head(health.time(), took, !health.reading().failure().isPresent());
        m.family("raid_health_findings", "gauge", "The health judgement's findings, counted by severity.");
        for (HealthSeverity s : HealthSeverity.values()) {
            if (s != HealthSeverity.OK) {
                m.sample("raid_health_findings", health.findings().stream().filter(f -> f.severity() == s).count(),
                        "severity", s.word());
            }
        }

        m.family("raid_controller_up", "gauge", "1 when the controller could be read, 0 when it could not.");
        m.family("raid_controller_read_failures", "gauge", "Parts of the controller that the last read could not read.");
        m.family("raid_controller_info", "gauge", "A controller's identity, as labels.");
        m.family("raid_battery_present", "gauge", "1 when the controller has a battery.");
        m.family("raid_battery_state_code", "gauge", "The library's battery state code.");
        m.family("raid_battery_temperature_celsius", "gauge", "The battery's temperature.");
        m.family("raid_battery_voltage_volts", "gauge", "The battery's voltage.");
        m.family("raid_battery_remaining_capacity", "gauge", "The battery's remaining capacity, in the unit the library gives.");
        m.family("raid_enclosure_temperature_celsius", "gauge", "An enclosure's temperature sensor.");
        m.family("raid_enclosure_fan_speed_rpm", "gauge", "An enclosure's fan, in revolutions per minute.");
        m.family("raid_enclosure_supply_voltage_volts", "gauge", "An enclosure's 3.3 V, 5 V or 12 V supply.");
        m.family("raid_sensor_within_limits", "gauge", "1 when a sensor reads within the configured limits, 0 when not.");
        for (ControllerHealth c : health.controllers()) {
            String ctl = Integer.toString(c.index());
            boolean up = c.info().isPresent();
            m.sample("raid_controller_up", up ? 1 : 0, "controller", ctl);
            m.sample("raid_controller_read_failures", c.failures().size(), "controller", ctl);
            if (c.info().isPresent()) {
                ControllerInfo i = c.info().get();
                m.sample("raid_controller_info", 1, "controller", ctl, "subsystem", Integer.toString(c.subsystem()),
                        "model", i.identity().modelName(), "serial", i.identity().serialNumber(),
                        "firmware", i.versions().firmware().toString(), "driver", i.versions().driver().toString());
            }
            c.battery().ifPresent(b -> {
                m.sample("raid_battery_present", b.present() ? 1 : 0, "controller", ctl);
                if (b.present()) {
                    m.sample("raid_battery_state_code", b.stateCode(), "controller", ctl);
                }
            });
            for (SensorReading s : c.sensors()) {
                String enclosure = Integer.toString(s.enclosure());
                String index = Integer.toString(s.index());
                String[] where = s.enclosure() < 0 ? new String[] {"controller", ctl}
                        : new String[] {"controller", ctl, "enclosure", enclosure};
                switch (s.kind()) {
                    case BATTERY_TEMPERATURE -> m.sample("raid_battery_temperature_celsius", s.value(), where);
                    case BATTERY_VOLTAGE -> m.sample("raid_battery_voltage_volts", s.value() / 1000, where);
                    case BATTERY_CAPACITY -> m.sample("raid_battery_remaining_capacity", s.value(), where);
                    case TEMPERATURE -> m.sample("raid_enclosure_temperature_celsius", s.value(), "controller", ctl,
                            "enclosure", enclosure, "sensor", index);
                    case FAN -> m.sample("raid_enclosure_fan_speed_rpm", s.value(), "controller", ctl,
                            "enclosure", enclosure, "fan", index);
                    default -> m.sample("raid_enclosure_supply_voltage_volts", s.value() / 1000, "controller", ctl,
                            "enclosure", enclosure, "supply", s.kind().word().substring("supply_".length()));
                }
                if (s.low().isPresent() || s.high().isPresent()) {
                    if (s.enclosure() < 0) {
                        m.sample("raid_sensor_within_limits", s.withinLimits() ? 1 : 0, "controller", ctl,
                                "sensor", s.kind().word());
                    } else {
                        m.sample("raid_sensor_within_limits", s.withinLimits() ? 1 : 0, "controller", ctl,
                                "enclosure", enclosure, "sensor", s.kind().word() + "_" + index);
                    }
                }
            }
        }

        m.family("raid_logical_drive_info", "gauge", "A logical drive's name and RAID level, as labels.");
        m.family("raid_logical_drive_state", "gauge",
                "1 for the logical drive's state (optimal, degraded, rebuilding, offline, unknown), 0 for the others.");
        m.family("raid_logical_drive_size_bytes", "gauge", "A logical drive's size.");
        m.family("raid_logical_drive_failures_tolerated", "gauge",
                "How many more member drives may fail without losing data (absent when not known).");
        m.family("raid_logical_drive_spares_available", "gauge", "Working spares that could replace a member.");
        m.family("raid_logical_drive_spare_missing", "gauge",
                "1 when the array has no spare left where one was configured or had been, 0 otherwise.");
        m.family("raid_logical_drive_members", "gauge", "A logical drive's members, counted by their state.");
        m.family("raid_rebuild_progress_ratio", "gauge", "How far a running rebuild has come, 0 to 1.");
        m.family("raid_operation_progress_ratio", "gauge", "How far a background operation has come, 0 to 1.");
        m.family("raid_operation_remaining_seconds", "gauge", "The time a background operation is expected to take still.");
        m.family("raid_operation_paused", "gauge", "1 when the background operation is paused.");
        Set<String> noSpare = new HashSet<>();
        health.findings().stream().filter(f -> f.kind() == Finding.Kind.NO_SPARE)
                .forEach(f -> noSpare.add(f.controller() + "/" + f.number()));
        for (ArrayHealth a : health.arrays()) {
            String ctl = Integer.toString(a.controller());
            String ld = Integer.toString(a.number());
            m.sample("raid_logical_drive_info", 1, "controller", ctl, "logical_drive", ld, "name", a.name(),
                    "raid_level", a.raidLevel().map(r -> r.userName()).orElse("unknown"));
            for (ArrayHealth.State s : ArrayHealth.State.values()) {
                m.sample("raid_logical_drive_state", a.state() == s ? 1 : 0, "controller", ctl, "logical_drive", ld,
                        "state", s.word());
            }
            m.sample("raid_logical_drive_size_bytes", a.info().sizeBytes(), "controller", ctl, "logical_drive", ld);
            a.redundancyLeft().ifPresent(n -> m.sample("raid_logical_drive_failures_tolerated", n, "controller", ctl,
                    "logical_drive", ld));
            m.sample("raid_logical_drive_spares_available", a.spares().size(), "controller", ctl, "logical_drive", ld);
            m.sample("raid_logical_drive_spare_missing", noSpare.contains(ctl + "/" + ld) ? 1 : 0, "controller", ctl,
                    "logical_drive", ld);
            for (MemberHealth.State s : MemberHealth.State.values()) {
                m.sample("raid_logical_drive_members", a.membersIn(s).size(), "controller", ctl, "logical_drive", ld,
                        "state", s.word());
            }
            Optional<OperationProgress> op = a.operation();
            if (op.isPresent()) {
                OperationProgress o = op.get();
                String kind = o.kind().description().replace(' ', '_');
                if (o.percent() != null) {
                    if (o.kind() == ActivityKind.REBUILD) {
                        m.sample("raid_rebuild_progress_ratio", o.percent() / 100.0, "controller", ctl,
                                "logical_drive", ld);
                    }
                    m.sample("raid_operation_progress_ratio", o.percent() / 100.0, "controller", ctl,
                            "logical_drive", ld, "operation", kind);
                }
                o.remaining().ifPresent(s -> m.sample("raid_operation_remaining_seconds", s.getSeconds(), "controller",
                        ctl, "logical_drive", ld, "operation", kind));
                m.sample("raid_operation_paused", o.paused() ? 1 : 0, "controller", ctl, "logical_drive", ld,
                        "operation", kind);
            }
        }

        m.family("raid_physical_drive_info", "gauge", "A physical drive's identity, as labels.");
        m.family("raid_physical_drive_state", "gauge", "1 for the physical drive's state (member, global_spare,"
                + " dedicated_spare, free, failed, unreadable), 0 for the others.");
        m.family("raid_physical_drive_size_bytes", "gauge", "A physical drive's size.");
        m.family("raid_physical_drive_smart_state", "gauge",
                "1 for the drive's SMART status (unavailable, disabled, ok, predicted_failure), 0 for the others.");
        for (DriveHealth d : health.drives()) {
            String ctl = Integer.toString(d.controller());
            String pd = Integer.toString(d.number());
            if (d.info().isPresent()) {
                PhysicalDriveInfo i = d.info().get();
                m.sample("raid_physical_drive_info", 1, "controller", ctl, "physical_drive", pd, "model", i.model(),
                        "serial", i.serialNumber(), "firmware", i.firmware());
                m.sample("raid_physical_drive_size_bytes", i.sizeBytes(), "controller", ctl, "physical_drive", pd);
            }
            for (DriveHealth.State s : DriveHealth.State.values()) {
                m.sample("raid_physical_drive_state", d.state() == s ? 1 : 0, "controller", ctl, "physical_drive", pd,
                        "state", s.word());
            }
            for (DriveHealth.Smart s : DriveHealth.Smart.values()) {
                m.sample("raid_physical_drive_smart_state", d.smart() == s ? 1 : 0, "controller", ctl,
                        "physical_drive", pd, "state", s.word());
            }
        }
        return m.text();
    }

    @Override
    public void close() {
        raid.close();
    }
}
