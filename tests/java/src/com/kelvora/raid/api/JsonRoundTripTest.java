package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.fasterxml.jackson.core.JsonParser;
import com.fasterxml.jackson.databind.DeserializationContext;
import com.fasterxml.jackson.databind.ObjectMapper;
import com.fasterxml.jackson.databind.deser.std.StdScalarDeserializer;
import com.fasterxml.jackson.databind.module.SimpleModule;
import com.fasterxml.jackson.databind.ser.std.ToStringSerializer;
import java.io.IOException;
import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.regex.Pattern;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Every record a read of the health test machine gives, written to JSON and
 * read back with plain Jackson data binding, as a server would serialise
 * them: the values survive, and no Optional's own properties ("empty",
 * "present", "asInt", "asLong") take the place of a reading. Debian's
 * Jackson has no java.time module, so the mapper is given what a server
 * registers for it: times and durations as ISO text.
 */
class JsonRoundTripTest {
    /** What a serialised Optional, OptionalInt or OptionalLong writes in place of its value. */
    private static final Pattern OPTIONAL_INSIDES = Pattern.compile("\"(empty|asInt|asLong|asDouble)\":");

    private static RaidSystem raid;
    private static ObjectMapper mapper;

    @BeforeAll
    static void open() {
        raid = RaidSystem.open();
        SimpleModule time = new SimpleModule("java.time as text");
        time.addSerializer(Instant.class, ToStringSerializer.instance);
        time.addSerializer(Duration.class, ToStringSerializer.instance);
        time.addDeserializer(Instant.class, new Parsed<>(Instant.class, Instant::parse));
        time.addDeserializer(Duration.class, new Parsed<>(Duration.class, Duration::parse));
        mapper = new ObjectMapper().registerModule(time);
    }

    @AfterAll
    static void close() {
        raid.close();
    }

    private static final class Parsed<T> extends StdScalarDeserializer<T> {
        private static final long serialVersionUID = 1L;
        private final transient Function<String, T> parse;

        Parsed(Class<T> type, Function<String, T> parse) {
            super(type);
            this.parse = parse;
        }

        @Override
        public T deserialize(JsonParser p, DeserializationContext c) throws IOException {
            return parse.apply(p.getValueAsString());
        }
    }

    /** The value written and read back, equal to itself; its JSON. */
    private static String roundTrip(Object value) throws IOException {
        String json = mapper.writeValueAsString(value);
        assertFalse(OPTIONAL_INSIDES.matcher(json).find(), json);
        assertEquals(value, mapper.readValue(json, value.getClass()), json);
        return json;
    }

    /** What a read gives, or null for an object the machine makes unreadable. */
    private static <T> T readable(java.util.function.Supplier<T> read) {
        try {
            return read.get();
        } catch (RaidException unreadable) {
            return null;
        }
    }

    /** Every record the machine's reads give, by kind, the first of each kind's JSON kept. */
    @Test
    void everyRecordOfAReadSurvivesJackson() throws IOException {
        Map<Class<?>, String> seen = new LinkedHashMap<>();
        List<Object> all = new ArrayList<>();
        for (RaidController c : raid.controllers()) {
            ControllerInfo info = readable(c::info);
            if (info == null) {
                continue;
            }
            all.add(info);
            all.add(info.switches());
            all.add(info.ports());
            java.util.Optional<BatteryInfo> battery = readable(c::battery);
            if (battery != null) {
                battery.ifPresent(all::add);
            }
            for (RaidLogicalDrive d : c.logicalDrives()) {
                LogicalDriveInfo l = readable(d::info);
                if (l == null) {
                    continue;
                }
                all.add(l);
                all.add(l.activity());
                if (l.activity().kind() != ActivityKind.NONE && !seen.containsKey(ProgressReadings.class)) {
                    LogicalDriveInfo read = readable(d::infoWithProgress);
                    if (read == null) {
                        continue;
                    }
                    all.add(read);
                    seen.put(ProgressReadings.class, roundTrip(read.progressReadings()));
                }
            }
            for (RaidPhysicalDrive d : c.physicalDrives()) {
                PhysicalDriveInfo p = readable(d::info);
                if (p == null) {
                    continue;
                }
                all.add(p);
                all.add(p.patrol());
                all.addAll(p.extents());
                all.addAll(p.badSectors());
            }
            List<EnclosureInfo> enclosures = readable(c::enclosures);
            all.addAll(enclosures == null ? List.of() : enclosures);
            List<Event> events = readable(c::events);
            all.addAll(events == null ? List.of() : events);
            EventBatch batch = readable(() -> c.events(EventPosition.START));
            if (batch != null) {
                all.add(batch);
            }
        }
        for (Object value : all) {
            String json = roundTrip(value);
            seen.putIfAbsent(value.getClass(), json);
        }
        for (Class<?> kind : List.of(ControllerInfo.class, ControllerInfo.Switches.class, ControllerInfo.Ports.class,
                BatteryInfo.class, LogicalDriveInfo.class, BackgroundActivity.class, ProgressReadings.class,
                PhysicalDriveInfo.class, MediaPatrol.class, ExtentInfo.class, EnclosureInfo.class, Event.class,
                EventBatch.class)) {
            assertTrue(seen.containsKey(kind), "the machine gave no " + kind.getSimpleName());
        }
        // The readings themselves, not an Optional's properties, are in the document.
        assertTrue(seen.get(ProgressReadings.class).matches("\\{\"redundancyCheck\":\\d+,\"rebuild\":\\d+,"
                + "\"migration\":\\d+,\"initialization\":\\d+}"), seen.get(ProgressReadings.class));
    }

    /**
     * The health of the machine: the judgement, its reading, every
     * controller's, array's, member's, drive's and sensor's health, with the
     * values the machine makes absent (an unreadable drive's information, a
     * sensor without a low limit) as null.
     */
    @Test
    void theHealthModelSurvivesJackson() throws IOException {
        Health health = Health.read(raid);
        String json = roundTrip(health);
        assertTrue(health.drives().stream().anyMatch(d -> d.info().isEmpty()), "the machine has an unreadable drive");
        assertTrue(json.contains("\"driveInfo\":null"), json);
        assertTrue(health.arrays().stream().anyMatch(a -> a.operation().isPresent()), "the machine rebuilds");
        assertTrue(json.contains("\"runningOperation\":{\"kind\":\"REBUILD\""), json);
        assertTrue(json.contains("\"lowLimit\":null"), json);
        roundTrip(new HealthUpdate(health, health.findings(), List.of(), Map.of()));
        roundTrip(HealthLimits.DEFAULTS);
        assertEquals("{\"time\":null,\"fingerprints\":[]}", roundTrip(EventPosition.START));
    }

    /**
     * Values written by hand where the machine has none of them: an absent
     * time, percent and supply as null; a code no state names kept beside
     * UNKNOWN; a switch's raw byte beside it.
     */
    @Test
    void absentValuesAndUnknownCodesSurviveJackson() throws IOException {
        BackgroundActivity idle = new BackgroundActivity(ActivityKind.NONE, null, 0, null, null, null);
        assertEquals("{\"kind\":\"NONE\",\"state\":\"NONE\",\"stateCode\":0,\"startTime\":null,"
                + "\"lastResumeTime\":null,\"percent\":null}", roundTrip(idle));
        BackgroundActivity odd = new BackgroundActivity(ActivityKind.REBUILD, null, 7,
                Instant.ofEpochSecond(1_767_225_600L), null, 40);
        assertEquals("{\"kind\":\"REBUILD\",\"state\":\"UNKNOWN\",\"stateCode\":7,"
                + "\"startTime\":\"2026-01-01T00:00:00Z\",\"lastResumeTime\":null,\"percent\":40}", roundTrip(odd));

        BatteryInfo battery = BatteryInfo.ofRecord(true, 0x05, 2731 - 31, 4105, 1850);
        String json = roundTrip(battery);
        assertTrue(json.contains("\"state\":\"UNKNOWN\",\"stateCode\":5,\"temperatureCelsius\":-3.1"), json);
        assertEquals(2700, mapper.readValue(json, BatteryInfo.class).temperatureTenthsKelvin());

        EnclosureInfo enclosure = new EnclosureInfo(1, 2, 1, 1, 1, 4, List.of(3000), List.of(-3), null, null,
                12_100L);
        assertTrue(roundTrip(enclosure).endsWith("\"supply3Millivolts\":null,\"supply5Millivolts\":null,"
                + "\"supply12Millivolts\":12100}"));

        OperationProgress op = new OperationProgress(ActivityKind.REBUILD, "rebuild", false, null,
                Instant.ofEpochSecond(1_767_225_600L), Duration.ofSeconds(725));
        assertTrue(roundTrip(op).endsWith("\"percent\":null,\"startTime\":\"2026-01-01T00:00:00Z\","
                + "\"timeToGo\":\"PT12M5S\"}"));

        ControllerInfo.Switches switches = new ControllerInfo.Switches(true, 254, 0, false, 0, true, 1, true, 1,
                false, true, -2147483647);
        assertTrue(roundTrip(switches).startsWith("{\"autoRebuild\":true,\"autoRebuildByte\":254,"));
        assertEquals("{\"supported\":true,\"supportByte\":2,\"enabled\":false,\"enabledByte\":0}",
                roundTrip(PhysicalDriveInfo.Feature.of(2, 0)));
        assertEquals("{\"code\":2}", roundTrip(CheckKind.of(2)));
        roundTrip(InitKind.DEFAULT);
        roundTrip(InitMethod.of(8));
    }
}
