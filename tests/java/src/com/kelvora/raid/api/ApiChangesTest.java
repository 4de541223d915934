package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kelvora.raid.LogicalDrive;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Changes through the typed API on the built-in machine: array creation
 * from a checked specification, settings in one call, actions, and the
 * codes of refusals. Drives 10 and 11 of controller 0 are free.
 */
class ApiChangesTest {
    private static RaidSystem raid;
    private static RaidController controller;

    @BeforeAll
    static void open() {
        raid = RaidSystem.open();
        controller = raid.controllers().get(0);
    }

    @AfterAll
    static void close() {
        raid.close();
    }

    static Hashtable<String, String> logicalDrive(RaidLogicalDrive d, String... keys) {
        Hashtable<String, String> t = new Hashtable<>();
        for (String k : keys) {
            t.put(k, "?");
        }
        assertEquals(0, LogicalDrive.apiGetAttribute(null, "0", Integer.toString(d.number()), t));
        return t;
    }

    @ParameterizedTest
    @ValueSource(strings = {"arraySize", "Backup arraySize 1", "raidLevel", "my physicalDrive", "x extent y",
        "parityCount", "it's", "line\nbreak", "", "12345678901234567890123456789012345678901234567890123456789012345"})
    void namesThatCouldPoseAsParametersAreRefused(String name) {
        assertThrows(IllegalArgumentException.class, () -> ArraySpec.builder(RaidLevel.RAID1, name));
    }

    @Test
    void anArrayNamedWithMarkupGetsTheSizeAskedAndKeepsItsName() {
        String name = "Scratch <&> \"value\" = 9";
        List<Integer> before = numbers(controller.logicalDrives());
        long size = 400L << 30;
        RaidLogicalDrive created =
                controller.createArray(ArraySpec.builder(RaidLevel.RAID1, name).drives(10, 11).sizeBytes(size).build());
        List<Integer> after = numbers(controller.logicalDrives());
        after.removeAll(before);
        assertEquals(List.of(created.number()), after, "the one new logical drive is the one answered");
        Hashtable<String, String> t = logicalDrive(created, "driveName", "driveSize", "raidLevel");
        assertEquals(name, t.get("driveName"));
        assertEquals("1", t.get("raidLevel"));
        assertEquals(Long.toString(size), t.get("driveSize"));

        created.settings().withName("Renamed").withWriteCache(WriteCacheMode.WRITE_THROUGH).withReadAhead(false)
                .apply();
        t = logicalDrive(created, "driveName", "driverWriteCache", "readAhead");
        assertEquals("Renamed", t.get("driveName"));
        assertEquals("1", t.get("driverWriteCache"));
        assertEquals("0", t.get("readAhead"));

        Operation check = created.startCheck(CheckKind.CHECK);
        assertEquals(new Operation(controller.logicalDrive(created.number()), ActivityKind.REDUNDANCY_CHECK), check);
        assertTrue(check.isActive(), () -> created.info().activity().toString());
        created.stopCheck();
        assertFalse(check.isActive(), () -> created.info().activity().toString());
        PatrolRun patrol = controller.physicalDrive(10).startPatrol();
        assertTrue(patrol.isActive(), () -> patrol.patrol().toString());
        controller.physicalDrive(10).stopPatrol();
        assertFalse(patrol.isActive(), () -> patrol.patrol().toString());

        created.delete();
        assertFalse(numbers(controller.logicalDrives()).contains(created.number()));
    }

    @Test
    void specificationsTheLevelCannotTakeAreRefusedBeforeAnyCall() {
        assertThrows(IllegalArgumentException.class,
                () -> ArraySpec.builder(RaidLevel.RAID5, "Two").drives(10, 11).build());
        assertThrows(IllegalArgumentException.class,
                () -> ArraySpec.builder(RaidLevel.RAID1, "Same").drives(10, 10).build());
        assertThrows(IllegalArgumentException.class,
                () -> ArraySpec.builder(RaidLevel.RAID50, "Odd").drives(1, 2, 3, 4, 5, 6, 7).build());
        assertThrows(IllegalArgumentException.class, () -> ArraySpec.builder(RaidLevel.RAID1, "Mixed")
                .member(DriveRef.extent(10, 0)).member(DriveRef.drive(11)).sizeBytes(1 << 30).build());
    }

    @Test
    void refusalsCarryTheLibrarysCode() {
        RaidException e = assertThrows(RaidException.class, () -> controller.createArray(
                ArraySpec.builder(RaidLevel.RAID1, "Nowhere").drives(200, 201).sizeBytes(1L << 30).build()));
        assertTrue(e.code() != 0, e.getMessage());
        assertThrows(RaidException.class, () -> controller.logicalDrive(250).pauseRebuild());
    }

    /** Numbers and the methods that answered them, read into kinds and words; the number is in every message. */
    @Test
    void refusalsHaveAKindAndSayTheirMeaningWithTheNumber() {
        Object[][] rows = {
            {0x2001, null, RaidException.Kind.NO_SESSION, "no open library session (the simulating library's status 0x2001, 8193)"},
            {0x2004, null, RaidException.Kind.NOT_FOUND, "no such controller (the simulating library's status 0x2004, 8196)"},
            {0x2005, "LogicalDrive.apiAction", RaidException.Kind.NOT_FOUND, "(the simulating library's status 0x2005, 8197)"},
            {0x2006, null, RaidException.Kind.REFUSED, "request not valid (the simulating library's status 0x2006, 8198)"},
            {0x2008, null, RaidException.Kind.NOT_SUPPORTED, "not supported (the simulating library's status 0x2008, 8200)"},
            {0x2009, "LogicalDrive.apiAction", RaidException.Kind.BUSY,
                "busy: in use by another array or operation (the simulating library's status 0x2009, 8201)"},
            {0x200A, null, RaidException.Kind.WRONG_STATE, "(the simulating library's status 0x200A, 8202)"},
            {0x200D, null, RaidException.Kind.LIBRARY_FAILURE, "(the simulating library's status 0x200D, 8205)"},
            {0x1234, null, RaidException.Kind.LIBRARY_FAILURE, "refused by the library (library status 0x1234, 4660)"},
            {-1, null, RaidException.Kind.LIBRARY_FAILURE, "refused by the library (library status 0xFFFFFFFF, -1)"},
            {1, "Host.apiInitiate", RaidException.Kind.INITIALISATION_FAILED,
                "library initialisation failed (bridge code 1 of Host.apiInitiate)"},
            {3, null, RaidException.Kind.NOT_FOUND, "no controller present (bridge code 3)"},
            {8, "PhysicalDrive.apiSetAttribute", RaidException.Kind.UNREADABLE,
                "settings record unreadable (bridge code 8 of PhysicalDrive.apiSetAttribute)"},
            {8, "Controller.apiAction", RaidException.Kind.REFUSED,
                "unknown action, missing parameter or name refused (bridge code 8 of Controller.apiAction)"},
            {15, "LogicalDrive.apiAction", RaidException.Kind.REFUSED, "(bridge code 15 of LogicalDrive.apiAction)"},
            {17, null, RaidException.Kind.UNREADABLE, "battery information unreadable (bridge code 17)"},
            {256, null, RaidException.Kind.REFUSED, "unrecognised attribute key (bridge code 256)"},
            {RaidException.MALFORMED_ANSWER, null, RaidException.Kind.MALFORMED, "the library's answer is malformed"},
        };
        for (Object[] r : rows) {
            RaidException e = new RaidException((Integer) r[0], (String) r[1], "asking");
            assertEquals(r[2], e.kind(), e.getMessage());
            assertTrue(e.getMessage().startsWith("asking: ") && e.getMessage().endsWith((String) r[3]), e.getMessage());
            assertEquals((int) (Integer) r[0], e.status());
            assertEquals(java.util.Optional.ofNullable(r[1]), e.method());
        }
        RaidException busy = new RaidException(0x2009, "asking");
        assertEquals(RaidException.Source.LIBRARY, busy.source());
        assertEquals(LibraryStatus.BUSY, busy.libraryStatus().orElseThrow());
        assertEquals(RaidException.Source.BRIDGE, new RaidException(17, "asking").source());
        assertFalse(new RaidException(0x1234, "asking").libraryStatus().isPresent());
    }

    @Test
    void refusalsOfTheLibraryCarryTheirKindAndMethod() {
        RaidException missing = assertThrows(RaidException.class, () -> controller.logicalDrive(250).pauseRebuild());
        assertEquals(RaidException.Kind.NOT_FOUND, missing.kind(), missing.getMessage());
        assertEquals("LogicalDrive.apiAction", missing.method().orElseThrow());
        assertTrue(missing.getMessage().startsWith("rebuildPause on logical drive 250 of controller 0: "),
                missing.getMessage());
        RaidException idle = assertThrows(RaidException.class,
                () -> controller.logicalDrives().get(0).pauseRebuild());
        assertEquals(RaidException.Kind.WRONG_STATE, idle.kind(), idle.getMessage());
    }

    /** A refusal is logged at DEBUG (java.util.logging's FINE) to com.kelvora.raid.api, with its message. */
    @Test
    void refusalsAreLogged() {
        java.util.logging.Logger log = java.util.logging.Logger.getLogger("com.kelvora.raid.api");
        List<java.util.logging.LogRecord> records = new java.util.concurrent.CopyOnWriteArrayList<>();
        java.util.logging.Handler handler = new java.util.logging.Handler() {
            @Override
            public void publish(java.util.logging.LogRecord r) {
                records.add(r);
            }

            @Override
            public void flush() {
            }

            @Override
            public void close() {
            }
        };
        handler.setLevel(java.util.logging.Level.ALL);
        java.util.logging.Level was = log.getLevel();
        log.setLevel(java.util.logging.Level.FINE);
        log.addHandler(handler);
        try {
            RaidException e = assertThrows(RaidException.class, () -> controller.logicalDrive(250).pauseRebuild());
            assertEquals(1, records.size());
            assertEquals(java.util.logging.Level.FINE, records.get(0).getLevel());
            assertEquals(e.getMessage(), records.get(0).getMessage());
        } finally {
            log.removeHandler(handler);
            log.setLevel(was);
        }
    }

    @Test
    void controllerSettingsAreWrittenInOneCallAndReadBack() {
        ControllerInfo was = controller.info();
        controller.settings().withRebuildRate(33).withBuzzer(!was.switches().buzzer()).withPortHotPlug(3, true).apply();
        ControllerInfo now = controller.info();
        assertEquals(33, now.rates().rebuildRate());
        assertEquals(!was.switches().buzzer(), now.switches().buzzer());
        assertTrue(now.ports().hotPlug().get(3));
        assertEquals(was.rates().mediaPatrolRate(), now.rates().mediaPatrolRate());
        assertThrows(IllegalArgumentException.class, () -> controller.settings().withRebuildRate(101));
    }

    /** A poll interval set as a Duration reads back as the same Duration; beyond a byte of whole seconds, refused. */
    @Test
    void pollIntervalsAreDurationsInTheBuilderAndTheRecord() {
        java.time.Duration was = controller.info().polling().smartCheckPollInterval();
        java.time.Duration set = was.equals(java.time.Duration.ofSeconds(255)) ? java.time.Duration.ZERO
                : java.time.Duration.ofSeconds(255);
        controller.settings().withSmartCheckPollInterval(set).apply();
        assertEquals(set, controller.info().polling().smartCheckPollInterval());
        for (String refused : new String[] {"PT256S", "PT1.5S", "PT-1S"}) {
            assertThrows(IllegalArgumentException.class, () -> controller.settings()
                    .withEnclosurePollInterval(java.time.Duration.parse(refused)), refused);
        }
        controller.settings().withSmartCheckPollInterval(was).apply();
    }

    @Test
    void raidLevelsNameTheirCodesAndMembers() {
        Object[][] rows = {
            {"0", 0, 1, 3, 3}, {"1", 1, 2, 2, 1}, {"5", 5, 3, 4, 3}, {"6", 6, 4, 5, 3},
            {"10", 16, 4, 4, 2}, {"50", 80, 6, 6, 4}, {"60", 96, 8, 8, 4},
        };
        for (Object[] r : rows) {
            RaidLevel l = RaidLevel.ofUserName((String) r[0]);
            assertEquals(r[1], l.code());
            assertEquals(l, RaidLevel.ofCode((Integer) r[1]));
            assertEquals(r[2], l.fewestMembers());
            assertEquals(r[4], l.dataMembers((Integer) r[3], 2), "data members of RAID " + r[0]);
        }
        assertEquals(RaidLevel.RAID50, RaidLevel.ofUserName("RAID 50"));
        assertThrows(IllegalArgumentException.class, () -> RaidLevel.ofCode(7));
    }

    /** The words a user names a write cache mode by, in any letter case, and the statuses' meanings. */
    @Test
    void userWordsOfWriteCacheModesAndLibraryStatuses() {
        String[][] modes = {{"off", "OFF"}, {"Write-Through", "WRITE_THROUGH"}, {"write-back", "WRITE_BACK"},
            {"AUTO", "AUTO"}};
        for (String[] m : modes) {
            WriteCacheMode mode = WriteCacheMode.ofUserName(m[0]);
            assertEquals(m[1], mode.name());
            assertEquals(m[0].toLowerCase(java.util.Locale.ROOT), mode.userName());
        }
        assertThrows(IllegalArgumentException.class, () -> WriteCacheMode.ofUserName("writeback"));
        assertEquals("not possible in the object's present state", LibraryStatus.of(0x200A).orElseThrow().meaning());
        assertEquals(LibraryStatus.BUSY, LibraryStatus.of(0x2009).orElseThrow());
        assertFalse(LibraryStatus.of(0x200E).isPresent());
        assertFalse(LibraryStatus.of(15).isPresent());
    }

    @Test
    void aClosedSessionRefusesEveryCall() {
        RaidSystem other = RaidSystem.open();
        RaidController c = other.controllers().get(0);
        other.close();
        other.close();
        assertThrows(IllegalStateException.class, c::info);
        assertThrows(IllegalStateException.class, other::subsystems);
        raid.controllers();
    }

    static List<Integer> numbers(List<RaidLogicalDrive> drives) {
        List<Integer> out = new ArrayList<>();
        drives.forEach(d -> out.add(d.number()));
        return out;
    }
}
