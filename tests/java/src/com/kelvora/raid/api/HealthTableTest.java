package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.OptionalInt;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The health rules as a table: machines/health.json holds one machine state
 * per controller, and each row is what the judgement must find there, with
 * severities and reasons word for word.
 */
class HealthTableTest {
    private static RaidSystem raid;
    private static Health health;

    @BeforeAll
    static void read() {
        raid = RaidSystem.open();
        health = Health.read(raid);
    }

    @AfterAll
    static void close() {
        raid.close();
    }

    static Stream<Arguments> controllers() {
        return Stream.of(
                Arguments.of(0, "a member failed during a rebuild", 3, List.of(
                        "critical array_offline/0/logical_drive/0 | controller 0 logical drive 0 \"Rebuild\": offline,"
                                + " one member failed (drive 1), drive 2 not rebuilt",
                        "warning drive_failed/0/physical_drive/1 | controller 0 physical drive 1: failed"
                                + " (a member of logical drive 0)")),
                Arguments.of(1, "the last spare used up", 1, List.of(
                        "warning drive_failed/1/physical_drive/1 | controller 1 physical drive 1: failed (a free drive)",
                        "warning no_spare/1/logical_drive/0 | controller 1 logical drive 0 \"Mirror\": no spare left"
                                + " (the last was taken by the rebuild onto drive 2)")),
                Arguments.of(2, "a free drive failed", 1, List.of(
                        "warning drive_failed/2/physical_drive/2 | controller 2 physical drive 2: failed (a free drive)")),
                Arguments.of(3, "an array offline", 2, List.of(
                        "critical array_offline/3/logical_drive/0 | controller 3 logical drive 0 \"Gone\": offline,"
                                + " two members missing (drives 1, 2)")),
                Arguments.of(4, "an unreadable controller", 4, List.of(
                        "unknown controller_unreadable/4/controller/-1 | controller 4: could not be read"
                                + " (...)")),
                Arguments.of(5, "an unreadable member drive", 4, List.of(
                        "unknown drive_unreadable/5/physical_drive/1 | controller 5 physical drive 1: could not be read"
                                + " (...)",
                        "unknown member_unreadable/5/logical_drive/0 | controller 5 logical drive 0 \"Mirror\":"
                                + " member drive 1 could not be read, its state is not known")),
                Arguments.of(6, "a rebuild aborted: its target failed", 1, List.of(
                        "warning drive_failed/6/physical_drive/1 | controller 6 physical drive 1: failed (a free drive)",
                        "warning drive_failed/6/physical_drive/2 | controller 6 physical drive 2: failed"
                                + " (a member of logical drive 0)",
                        "warning array_degraded/6/logical_drive/0 | controller 6 logical drive 0 \"Parity\":"
                                + " one member failed (drive 2), no spare left to rebuild onto",
                        "warning rebuild_aborted/6/logical_drive/0 | controller 6 logical drive 0 \"Parity\":"
                                + " the rebuild onto drive 2 was aborted: its target drive 2 failed",
                        "warning no_spare/6/logical_drive/0 | controller 6 logical drive 0 \"Parity\": no spare left"
                                + " (the last was taken by the rebuild onto drive 2)")),
                Arguments.of(7, "sensors out of their limits", 1, List.of(
                        "warning sensor_out_of_limits/7/battery/-1/battery_temperature | controller 7 battery"
                                + " temperature: 61 C, above the limit of 50 C",
                        "warning sensor_out_of_limits/7/enclosure/1/fan 0 | controller 7 enclosure 1 fan 0:"
                                + " stopped (0 rpm), below the limit of 500 rpm",
                        "warning sensor_out_of_limits/7/enclosure/1/temperature 0 | controller 7 enclosure 1"
                                + " temperature sensor 0: 61 C, above the limit of 50 C",
                        "warning sensor_out_of_limits/7/enclosure/1/supply_12v | controller 7 enclosure 1 12 V supply:"
                                + " 11000 mV, below the limit of 11400 mV")),
                Arguments.of(8, "healthy, with a spare", 0, List.of()),
                Arguments.of(9, "a rebuild onto the last spare running", 1, List.of(
                        "warning drive_failed/9/physical_drive/1 | controller 9 physical drive 1: failed (a free drive)",
                        "warning array_rebuilding/9/logical_drive/0 | controller 9 logical drive 0 \"Mirror\":"
                                + " rebuilding onto drive 2, 40%; no further member may fail",
                        "warning no_spare/9/logical_drive/0 | controller 9 logical drive 0 \"Mirror\": no spare left"
                                + " (the last was taken by the rebuild onto drive 2)")));
    }

    @ParameterizedTest(name = "controller {0}: {1}")
    @MethodSource("controllers")
    void findingsAndSeverities(int controller, String what, int exitBits, List<String> expected) {
        List<String> found = new ArrayList<>();
        int bits = 0;
        for (Finding f : health.findings(controller)) {
            // the library's failure is quoted as the typed API words it
            found.add(f.severity().word() + " " + f.key() + " | " + f.reason().replaceFirst("could not be read \\(.*\\)$",
                    "could not be read (...)"));
            bits |= f.severity().exitBit();
        }
        assertEquals(expected, found);
        assertEquals(exitBits, bits);
        HealthSeverity worst = HealthSeverity.OK;
        for (Finding f : health.findings(controller)) {
            worst = HealthSeverity.worst(worst, f.severity());
        }
        assertEquals(worst, health.controllers().get(controller).severity());
    }

    @Test
    void whatCouldNotBeReadIsKeptWithTheLibrarysStatus() {
        assertEquals(List.of(new ReadFailure(ReadFailure.Part.CONTROLLER, -1, 0x1003, "")),
                health.controllers().get(4).failures().stream()
                        .map(f -> new ReadFailure(f.part(), f.number(), f.code(), "")).toList());
        ReadFailure drive = health.controllers().get(5).failures().get(0);
        assertEquals(ReadFailure.Part.PHYSICAL_DRIVE, drive.part());
        assertEquals(1, drive.number());
        assertTrue(health.findings(5).get(0).reason().endsWith("(" + drive.message() + ")"));
    }

    @Test
    void theMachineIsAsBadAsItsWorstFindingAndSetsEveryBit() {
        // an offline array outranks what could not be read, and both are in the exit status
        assertEquals(HealthSeverity.CRITICAL, health.severity());
        assertEquals(7, health.exitStatus());
        assertEquals("2 arrays offline, 1 degraded, 1 rebuilding, 1 rebuild aborted, 3 without a spare, 6 drives failed,"
                + " 4 sensors out of limits, 3 unreadable", health.summary());
        assertEquals(HealthSeverity.CRITICAL, health.findings().get(0).severity());
    }

    static Stream<Arguments> arrays() {
        return Stream.of(
                Arguments.of(0, ArrayHealth.State.OFFLINE, "serving failed rebuild_target", 0),
                Arguments.of(1, ArrayHealth.State.OPTIMAL, "serving serving", 1),
                Arguments.of(3, ArrayHealth.State.OFFLINE, "serving missing missing", 0),
                Arguments.of(5, ArrayHealth.State.OPTIMAL, "serving unreadable", -1),
                Arguments.of(6, ArrayHealth.State.DEGRADED, "serving failed serving", 0),
                Arguments.of(8, ArrayHealth.State.OPTIMAL, "serving serving", 1),
                Arguments.of(9, ArrayHealth.State.REBUILDING, "serving rebuild_target", 0));
    }

    @ParameterizedTest(name = "controller {0}: {1}")
    @MethodSource("arrays")
    void arrayStatesMembersAndRedundancyLeft(int controller, ArrayHealth.State state, String members, int left) {
        ArrayHealth a = health.arrays().stream().filter(x -> x.controller() == controller).findFirst().orElseThrow();
        assertEquals(state, a.state());
        assertEquals(members, String.join(" ", a.members().stream().map(m -> m.state().word()).toList()));
        assertEquals(left < 0 ? OptionalInt.empty() : OptionalInt.of(left), a.redundancyLeft());
    }

    static Stream<Arguments> drives() {
        return Stream.of(
                Arguments.of(1, "member failed member", List.of()),
                Arguments.of(2, "member member failed global_spare", List.of(3)),
                Arguments.of(5, "member unreadable global_spare", List.of(2)),
                Arguments.of(6, "member failed failed member", List.of()),
                Arguments.of(8, "member member global_spare", List.of(2)));
    }

    @ParameterizedTest(name = "controller {0}: {1}")
    @MethodSource("drives")
    void driveStatesAndSpares(int controller, String states, List<Integer> spares) {
        assertEquals(states, String.join(" ", health.drives().stream().filter(d -> d.controller() == controller)
                .map(d -> d.state().word()).toList()));
        assertEquals(spares, health.arrays().stream().filter(x -> x.controller() == controller).findFirst()
                .orElseThrow().spares());
    }

    @Test
    void aRebuildingArrayHasItsOperationAndSensorsTheirReadings() {
        ArrayHealth a = health.arrays().stream().filter(x -> x.controller() == 9).findFirst().orElseThrow();
        OperationProgress op = a.operation().orElseThrow();
        assertEquals(ActivityKind.REBUILD, op.kind());
        assertEquals(40, op.percent());
        assertFalse(op.paused());
        List<String> readings = health.controllers().get(8).sensors().stream()
                .map(s -> s.kind().word() + "=" + s.value() + (s.withinLimits() ? "" : "!")).toList();
        assertEquals(List.of("battery_temperature=30.0", "battery_voltage=4105.0", "battery_capacity=1.85",
                "fan=3240.0", "temperature=38.0", "supply_3v3=3310.0", "supply_5v=5020.0", "supply_12v=12080.0"),
                readings);
    }

    static Stream<Arguments> limits() {
        return Stream.of(
                // the edges: at the limit is within it
                Arguments.of(Map.of("fan_rpm_min", "0"), 7, 3),
                Arguments.of(Map.of("enclosure_temperature_max", "61", "battery_temperature_max", "61"), 7, 2),
                Arguments.of(Map.of("enclosure_temperature_max", "60.9"), 7, 4),
                Arguments.of(Map.of("supply_tolerance_percent", "none"), 7, 3),
                Arguments.of(Map.of("battery_voltage_min", "4106"), 8, 1),
                Arguments.of(Map.of("battery_voltage_min", "4105"), 8, 0),
                // a spare every redundant array should have: controller 8's one spare is enough, two are not
                Arguments.of(Map.of("spares_min", "2"), 8, 1),
                Arguments.of(Map.of("spares_min", "1"), 8, 0));
    }

    @ParameterizedTest(name = "{0} on controller {1}")
    @MethodSource("limits")
    void limitsComeFromTheConfiguration(Map<String, String> config, int controller, int findings) {
        Health h = Health.judge(health.reading(), HealthLimits.of(config));
        assertEquals(findings, h.findings(controller).size(), () -> h.findings(controller).toString());
    }

    @Test
    void aLimitThatIsNoNumberIsRefusedByItsKey() {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> HealthLimits.of(Map.of("fan_rpm_min", "fast")));
        assertEquals("fan_rpm_min: not a number: fast", e.getMessage());
        assertThrows(IllegalArgumentException.class, () -> HealthLimits.of(Map.of("spares_min", "-1")));
    }

    @Test
    void aWatchPublishesItsFirstLookWithEveryFindingAndCompletesWhenClosed() throws InterruptedException {
        BlockingQueue<Object> got = new ArrayBlockingQueue<>(16);
        try (HealthWatch watch = HealthWatch.start(raid, Duration.ofMillis(50), HealthLimits.DEFAULTS, Map.of())) {
            watch.subscribe(new java.util.concurrent.Flow.Subscriber<HealthUpdate>() {
                @Override
                public void onSubscribe(java.util.concurrent.Flow.Subscription s) {
                    s.request(Long.MAX_VALUE);
                }

                @Override
                public void onNext(HealthUpdate u) {
                    got.add(u);
                }

                @Override
                public void onError(Throwable t) {
                    got.add(t);
                }

                @Override
                public void onComplete() {
                    got.add("complete");
                }
            });
            Object first = got.poll(10, TimeUnit.SECONDS);
            assertTrue(first instanceof HealthUpdate, String.valueOf(first));
            HealthUpdate u = (HealthUpdate) first;
            assertEquals(health.findings().stream().map(Finding::key).toList(),
                    u.appeared().stream().map(Finding::key).toList());
            assertTrue(u.cleared().isEmpty());
            // nothing changes on this machine: no further update
            Thread.sleep(300);
            assertTrue(got.isEmpty(), got.toString());
        }
        assertEquals("complete", got.poll(10, TimeUnit.SECONDS));
    }

    /**
     * A subscriber that comes after the first look has ended (a server wires
     * its listeners after starting the watch) gets that look's health first,
     * with every finding as appeared; before, the first update had gone to
     * nobody and such a subscriber heard nothing until something changed.
     */
    @Test
    void aSubscriberAfterTheFirstLookGetsItsHealthFirst() throws InterruptedException {
        BlockingQueue<HealthUpdate> got = new ArrayBlockingQueue<>(16);
        try (HealthWatch watch = HealthWatch.start(raid, Duration.ofHours(1), HealthLimits.DEFAULTS, Map.of())) {
            for (int i = 0; i < 1000 && watch.latest().isEmpty(); i++) {
                Thread.sleep(10);
            }
            assertTrue(watch.latest().isPresent(), "the first look did not end");
            watch.subscribe(HealthWatch.listener(got::add));
            HealthUpdate u = got.poll(10, TimeUnit.SECONDS);
            assertTrue(u != null, "no first update");
            assertEquals(health.findings().stream().map(Finding::key).toList(),
                    u.appeared().stream().map(Finding::key).toList());
            assertTrue(u.cleared().isEmpty());
            assertTrue(u.events().isEmpty(), u.events().toString());
            // a second subscriber gets its own first update; the first one none again
            BlockingQueue<HealthUpdate> second = new ArrayBlockingQueue<>(16);
            watch.subscribe(HealthWatch.listener(second::add));
            assertTrue(second.poll(10, TimeUnit.SECONDS) != null, "no first update for the second subscriber");
            Thread.sleep(100);
            assertTrue(got.isEmpty(), got.toString());
        }
    }

    private static Event event(long second, long id, String text) {
        return new Event(Instant.ofEpochSecond(second), id, Severity.ofEventId(id), "", List.of(0L, 0L, 0L, 0L, 0L, 0L),
                text);
    }

    private static List<Event> log(int from, int to) {
        List<Event> out = new ArrayList<>();
        for (int i = from; i < to; i++) {
            out.add(event(1000 + i, 0x00050006L, "Physical drive " + i + " failed"));
        }
        return out;
    }

    private static List<String> texts(EventBatch b) {
        return b.events().stream().map(Event::text).toList();
    }

    @Test
    void eventsAfterAPositionAndWhetherTheLogWrappedPastIt() {
        // a position in the middle, at the end, and from the start
        EventBatch b = EventPosition.after(log(0, 2)).next(log(0, 4));
        assertEquals(List.of("Physical drive 2 failed", "Physical drive 3 failed"), texts(b));
        assertFalse(b.wrapped());
        assertEquals(EventPosition.after(log(0, 4)), b.position());
        assertTrue(b.position().next(log(0, 4)).events().isEmpty());
        assertEquals(4, EventPosition.START.next(log(0, 4)).events().size());
        // the log kept its latest 51 records: the last one seen is still there
        EventBatch kept = EventPosition.after(log(0, 60)).next(log(19, 70));
        assertEquals(10, kept.events().size());
        assertFalse(kept.wrapped());
        // the log dropped the last one seen: what it holds after it in time, and the wrap said
        EventBatch lost = EventPosition.after(log(0, 10)).next(log(12, 63));
        assertEquals(51, lost.events().size());
        assertEquals("Physical drive 12 failed", lost.events().get(0).text());
        assertTrue(lost.wrapped());
        // the same event twice in one second: a position that saw one of them gets the other
        Event same = event(5, 0x00070000L, "Rebuild started on logical drive 0");
        assertEquals(1, EventPosition.after(List.of(same)).next(List.of(same, same)).events().size());
    }

    @Test
    void aPositionIsKeptAsTextAndReadBack() {
        EventPosition p = EventPosition.after(log(0, 12));
        assertEquals(p, EventPosition.parse(p.toString()));
        assertEquals(EventPosition.START, EventPosition.parse("start"));
        assertTrue(p.toString().startsWith("v1:1011:"));
        for (String bad : new String[] {"", "v2:1:0000000000000000", "v1:x:0000000000000000", "v1:1:00",
                "v1:-1:0000000000000000"}) {
            assertThrows(IllegalArgumentException.class, () -> EventPosition.parse(bad), bad);
        }
    }
}
