package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.kelvora.raid.Battery;
import com.kelvora.raid.Controller;
import com.kelvora.raid.Enclosure;
import com.kelvora.raid.Extend;
import com.kelvora.raid.PhysicalDrive;
import com.kelvora.raid.LogicalDrive;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Every value of the typed snapshots, formatted as the peer methods format
 * it, equals the text the peer method puts for its key, on every object of
 * whatever machine the run is given (VORMEX_MACHINE, or the built-in one).
 * Where the peer read reports a failing status, the typed read throws with
 * that code instead of answering.
 */
class TypedReadsTest {
    private static RaidSystem raid;

    @BeforeAll
    static void open() {
        raid = RaidSystem.open();
    }

    @AfterAll
    static void close() {
        raid.close();
    }

    static String flag(boolean b) {
        return b ? "1" : "0";
    }

    static String fixed2(double v) {
        return new BigDecimal(v).setScale(2, RoundingMode.HALF_EVEN).toPlainString();
    }

    /** Peer key and the typed value formatted as the peer formats it. */
    static final Map<String, Function<ControllerInfo, String>> CONTROLLER = new LinkedHashMap<>();
    static final Map<String, Function<BatteryInfo, String>> BATTERY = new LinkedHashMap<>();
    static final Map<String, Function<LogicalDriveInfo, String>> LOGICAL = new LinkedHashMap<>();
    static final Map<String, Function<EnclosureInfo, String>> ENCLOSURE = new LinkedHashMap<>();

    /** The live keys of a physical drive: asked for, the fixed ones and the extent listing come with them. */
    static final List<String> PHYSICAL_LIVE = List.of("patrolState", "patrolProgress", "patrolStartTime",
            "patrolLastResumeTime", "patrolWatermark", "patrolLoopCount", "patrolErrorCount", "identifyState", "BSLLog",
            "3GTransferEnabled");
    static final Map<String, Function<ExtentInfo, String>> EXTENT = new LinkedHashMap<>();

    static String hex8(long word) {
        return String.format("0x%8x", word);
    }

    /** The "BSLLog" document of a drive's bad-sector log. */
    static String badSectorLog(List<BadSector> entries) {
        StringBuilder log = new StringBuilder("<BSLLogSet>");
        for (BadSector b : entries) {
            log.append(String.format("<BSLLog><LBA>0x%08x%08x</LBA>", b.lba() >>> 32, b.lba() & 0xFFFF_FFFFL))
                    .append("<Count>").append(hex8(b.count())).append("</Count><Status>").append(hex8(b.status()))
                    .append("</Status><Flags>").append(hex8(b.flags())).append("</Flags></BSLLog>");
        }
        return log.append("</BSLLogSet>").toString();
    }

    /** Every key the peer read puts for a drive, with the typed value formatted as it formats it. */
    static Map<String, String> physicalTexts(PhysicalDriveInfo d) {
        Map<String, String> m = new LinkedHashMap<>();
        MediaPatrol p = d.patrol();
        m.put("patrolState", Integer.toString(p.state()));
        m.put("patrolProgress", Integer.toString(p.progress()));
        m.put("patrolStartTime", Long.toString(p.startTime()));
        m.put("patrolLastResumeTime", Long.toString(p.lastResumeTime()));
        m.put("patrolWatermark", Long.toUnsignedString(p.watermark()));
        m.put("patrolLoopCount", Integer.toString(p.loops()));
        m.put("patrolErrorCount", Integer.toString(p.errors()));
        m.put("identifyState", Integer.toString(d.identifyState()));
        m.put("BSLLog", badSectorLog(d.badSectors()));
        m.put("3GTransferEnabled", Integer.toString(d.transferSpeed()));
        m.put("driveModel", d.model());
        m.put("firmwareVersion", d.firmware());
        m.put("driveSN", d.serialNumber());
        m.put("driveStatus", flag(d.hasExtents()));
        m.put("driveSize", Long.toUnsignedString(d.sizeBytes()));
        m.put("driveSector", Integer.toString(d.sectorsPerTrack()));
        m.put("driveHead", Integer.toString(d.heads()));
        m.put("driveCylinder", Long.toString(d.cylinders()));
        m.put("portNumber", Integer.toString(d.portNumber()));
        m.put("targetID", Integer.toString(d.targetId()));
        m.put("smartSupport", Integer.toString(d.smartSupport()));
        m.put("smartEnabled", Integer.toString(d.smartEnabled()));
        m.put("smartStatus", Integer.toString(d.smartEnabled()));
        m.put("ultraDMASupport", Integer.toString(d.ultraDmaSupport()));
        m.put("ultraDMAMode", Integer.toString(d.ultraDmaMode()));
        m.put("multiWordDMASupport", Integer.toString(d.multiwordDmaSupport()));
        m.put("multiWordDMAMode", Integer.toString(d.multiwordDmaMode()));
        m.put("pioMode", Integer.toString(d.pioMode()));
        m.put("writeCacheSupport", Integer.toString(d.writeCacheSupport()));
        m.put("writeCacheEnabled", Integer.toString(d.writeCacheEnabled()));
        m.put("enclosureID", String.format("%03d", d.enclosureId()));
        m.put("pdType", flag(d.sata()));
        m.put("carrierIDInEnclosure", Integer.toString(d.carrier()));
        m.put("3GTransferSupported", Integer.toString(d.transfer3GSupported()));
        m.put("3GTransferState", Integer.toString(d.transfer3GState()));
        m.put("TCQSupport", Integer.toString(d.tcqSupport()));
        m.put("TCQEnabled", Integer.toString(d.tcqEnabled()));
        m.put("NCQSupport", Integer.toString(d.ncqSupport()));
        m.put("NCQEnabled", Integer.toString(d.ncqEnabled()));
        for (ExtentInfo e : d.extents()) {
            String prefix = String.format("ext%03d:", e.position());
            m.put(prefix + "startLBA", Long.toUnsignedString(e.startLba()));
            m.put(prefix + "size", Long.toUnsignedString(e.sizeBytes()));
            m.put(prefix + "arrayID", String.format("%03d", e.arrayId()));
            m.put(prefix + "status", Integer.toString(e.use().code()));
            m.put(prefix + "functionalStatus", flag(e.functional()));
            // The listing reports a predicted failure before the activities.
            m.put(prefix + "maintenanceStatus", e.maintenance() != ExtentMaintenance.FAILED && e.predictiveFailure()
                    ? "6" : Integer.toString(e.maintenance().code()));
        }
        return m;
    }

    static String nth(List<Integer> readings, int n) {
        return n < readings.size() ? Integer.toString(readings.get(n)) : "";
    }

    static String volts(java.util.OptionalLong millivolts) {
        return millivolts.isPresent() ? fixed2(millivolts.getAsLong() * 0.001) : "";
    }
    /** The progress keys: each makes the peer read wait 100 ms. */
    static final Map<String, Function<LogicalDriveInfo, String>> PROGRESS = new LinkedHashMap<>();

    /** Members as "%03d," each; RAID 10 lists mirror pairs (member i with member i + n/2). */
    static String members(LogicalDriveInfo d) {
        StringBuilder out = new StringBuilder();
        List<Integer> m = d.members();
        if (d.raidLevelCode() == 16) {
            int h = m.size() / 2;
            for (int i = 0; i < h; i++) {
                out.append(String.format("%03d,%03d,", m.get(i), m.get(i + h)));
            }
        } else {
            m.forEach(n -> out.append(String.format("%03d,", n)));
        }
        return out.toString();
    }

    static {
        Map<String, Function<ControllerInfo, String>> c = CONTROLLER;
        c.put("adapterName", ControllerInfo::modelName);
        c.put("driverVersion", i -> i.driverVersion().toString());
        c.put("memoryType", i -> Integer.toString(i.memoryType()));
        c.put("memoryECCType", i -> Integer.toString(i.memoryEccType()));
        c.put("memorySpeed", i -> Integer.toString(i.memorySpeed()));
        c.put("memorySize", i -> Integer.toString(i.memorySize()));
        c.put("maxPDSupport", i -> Integer.toString(i.maxPhysicalDrives()));
        c.put("maxLDSupport", i -> Integer.toString(i.maxLogicalDrives()));
        c.put("rebuildRate", i -> Integer.toString(i.rebuildRate()));
        c.put("synchronizationRate", i -> Integer.toString(i.synchronizationRate()));
        c.put("mediaPatrolRate", i -> Integer.toString(i.mediaPatrolRate()));
        c.put("onlineExpansionRate", i -> Integer.toString(i.onlineExpansionRate()));
        c.put("initializationRate", i -> Integer.toString(i.initializationRate()));
        c.put("migrationRate", i -> Integer.toString(i.migrationRate()));
        c.put("autoRebuildEnabled", i -> Integer.toString(i.autoRebuildSwitch()));
        c.put("mediaPatrolEnabled", i -> Integer.toString(i.mediaPatrolSwitch()));
        c.put("smartEnabled", i -> Integer.toString(i.smartSwitch()));
        c.put("smartCheckPollInterval", i -> Integer.toString(i.smartCheckPollInterval()));
        c.put("enclosurePollInterval", i -> Integer.toString(i.enclosurePollInterval()));
        c.put("slotNumber", i -> Integer.toString(i.slotNumber()));
        c.put("memoryBusWidth", i -> Integer.toString(i.memoryBusWidth()));
        c.put("maxPortSupport", i -> Integer.toString(i.maxPorts()));
        c.put("maxExtentPerDisk", i -> Integer.toString(i.maxExtentsPerDisk()));
        c.put("buzzerEnabled", i -> flag(i.buzzerEnabled()));
        c.put("batteryDetectionEnabled", i -> flag(i.batteryDetectionEnabled()));
        c.put("biosVersion", i -> i.biosVersion().toString());
        c.put("firmwareVersion", i -> i.firmwareVersion().toString());
        c.put("serialNumber", ControllerInfo::serialNumber);
        c.put("autoRebuildPolicy", i -> Integer.toString(i.autoRebuildPolicy()));
        for (int port = 0; port < 8; port++) {
            int p = port;
            c.put("portALPE" + p, i -> flag(i.portAlpe().get(p)));
            c.put("portHotPlug" + p, i -> flag(i.portHotPlug().get(p)));
        }
        c.put("3GTransferEnabled", i -> flag(i.threeGigabitTransfer()));

        Map<String, Function<LogicalDriveInfo, String>> l = LOGICAL;
        l.put("driveName", LogicalDriveInfo::name);
        l.put("raidLevel", d -> Integer.toString(d.raidLevelCode()));
        l.put("sectorSize", d -> Integer.toString(d.sectorSize()));
        l.put("stripeSize", d -> Integer.toString(d.stripeSize()));
        l.put("parityCount", d -> Integer.toString(d.parityCount()));
        l.put("subArrayCount", d -> Integer.toString(d.subArrayCount()));
        l.put("driveSize", d -> Long.toUnsignedString(d.sizeBytes()));
        l.put("minDriveSize", d -> Long.toUnsignedString(d.memberSizeBytes()));
        l.put("driveStatus", d -> Integer.toString(d.status().code()));
        l.put("driveConfig", d -> flag(d.configured()));
        l.put("driveActivity", d -> Integer.toString(d.activity().kind().code()));
        l.put("driveActivityState", d -> Integer.toString(d.activity().state()));
        l.put("drivesInLogicalDrive", TypedReadsTest::members);
        l.put("drivesMapping", TypedReadsTest::members);
        l.put("targetRaidMode", d -> Integer.toString(d.targetRaidMode()));
        l.put("bgaStartTime", d -> Long.toString(d.activity().startTime()));
        l.put("bgaLastResumeTime", d -> Long.toString(d.activity().lastResumeTime()));
        l.put("serialNumber", LogicalDriveInfo::serialNumber);
        l.put("driverWriteCache", d -> Integer.toString(d.writeCache().code()));
        l.put("driverWriteCacheState", d -> Integer.toString(d.writeCacheState().code()));
        l.put("driverWriteCacheAutoSwitch", d -> flag(d.writeCacheAutoSwitch()));
        l.put("readAhead", d -> flag(d.readAhead()));
        PROGRESS.put("syncProgress", d -> Integer.toString(d.progress().get().redundancyCheck()));
        PROGRESS.put("rcProgress", d -> Integer.toString(d.progress().get().redundancyCheck()));
        PROGRESS.put("rebuildProgress", d -> Integer.toString(d.progress().get().rebuild()));
        PROGRESS.put("migrationProgress", d -> Integer.toString(d.progress().get().migration()));
        PROGRESS.put("expansionProgress", d -> Integer.toString(d.progress().get().migration()));
        PROGRESS.put("initProgress", d -> Integer.toString(d.progress().get().initialization()));

        Map<String, Function<EnclosureInfo, String>> e = ENCLOSURE;
        e.put("fanSpeed", x -> nth(x.fanSpeeds(), 0));
        e.put("temperature", x -> nth(x.temperatures(), 0));
        for (int i = 0; i < 3; i++) {
            int n = i;
            e.put("fanSpeed" + n, x -> nth(x.fanSpeeds(), n));
            e.put("temperature" + n, x -> nth(x.temperatures(), n));
        }
        e.put("voltage3", x -> volts(x.supply3Millivolts()));
        e.put("voltage5", x -> volts(x.supply5Millivolts()));
        e.put("voltage12", x -> volts(x.supply12Millivolts()));
        e.put("enclosureType", x -> Integer.toString(x.type()));
        e.put("numberOfFan", x -> Integer.toString(x.fanCount()));
        e.put("numberOfTemperature", x -> Integer.toString(x.temperatureCount()));
        e.put("numberOfVoltage", x -> Integer.toString(x.voltageCount()));
        e.put("numberOfCarrier", x -> Integer.toString(x.carrierCount()));

        EXTENT.put("startLBA", x -> Long.toUnsignedString(x.startLba()));
        EXTENT.put("size", x -> Long.toUnsignedString(x.sizeBytes()));
        EXTENT.put("arrayID", x -> String.format("%03d", x.arrayId()));
        EXTENT.put("status", x -> Integer.toString(x.use().code()));
        EXTENT.put("assignmentStatus", x -> Integer.toString(x.use().code()));
        EXTENT.put("functionalStatus", x -> flag(x.functional()));
        EXTENT.put("maintenanceStatus", x -> Integer.toString(x.maintenance().code()));

        BATTERY.put("batteryExist", b -> flag(b.present()));
        BATTERY.put("batteryState", b -> Integer.toString(b.state()));
        BATTERY.put("batteryTemperature", b -> fixed2(b.temperatureCelsius()));
        BATTERY.put("batteryVoltage", b -> fixed2(b.voltageVolts()));
        BATTERY.put("remainingCapacity", b -> fixed2(b.remainingCapacity()));
    }

    static Hashtable<String, String> table(Iterable<String> keys) {
        Hashtable<String, String> t = new Hashtable<>();
        for (String k : keys) {
            t.put(k, "?");
        }
        return t;
    }

    /** Values per key, or the failing code when the peer read answered one. */
    static <T> void compare(String object, int peerCode, Hashtable<String, String> peer,
            Map<String, Function<T, String>> formats, java.util.function.Supplier<T> typed, List<String> drift) {
        if (peerCode != 0) {
            RaidException e = assertThrows(RaidException.class, typed::get, object);
            assertEquals(peerCode, e.code(), object + ": " + e.getMessage());
            return;
        }
        T value = typed.get();
        for (Map.Entry<String, Function<T, String>> f : formats.entrySet()) {
            String expected = peer.get(f.getKey());
            String actual = f.getValue().apply(value);
            if (!expected.equals(actual)) {
                drift.add(object + " " + f.getKey() + ": peer \"" + expected + "\", typed \"" + actual + "\"");
            }
        }
    }

    @Test
    void everyTypedValueEqualsThePeerText() {
        List<String> drift = new ArrayList<>();
        List<RaidController> controllers = raid.controllers();
        // The progress readings wait 1 s per drive (peer and typed): the
        // first drives of the machine are enough to show they agree.
        int slowChecks = 6;
        assertFalse(controllers.isEmpty() && System.getenv("VORMEX_MACHINE") == null, "the built-in machine has controllers");
        assertEquals(46, CONTROLLER.size());
        for (RaidController c : controllers) {
            String index = Integer.toString(c.index());
            String subsystem = Integer.toUnsignedString(c.subsystem().number());
            Hashtable<String, String> peer = table(CONTROLLER.keySet());
            int code = Controller.apiGetAttribute(subsystem, index, peer);
            compare("controller " + index, code, peer, CONTROLLER, c::info, drift);

            Hashtable<String, String> battery = table(BATTERY.keySet());
            code = Battery.apiGetAttribute(null, index, battery);
            compare("battery " + index, code, battery, BATTERY, c::batteryInfo, drift);
            if (code == 0) {
                assertEquals(battery.get("batteryExist").equals("1"), c.battery().isPresent());
            }

            List<String> enclosures = new ArrayList<>();
            code = Controller.apiDiscover(null, index, "EC", enclosures);
            if (code == 0) {
                List<EnclosureInfo> typedEnclosures = c.enclosures();
                assertEquals(enclosures.size(), typedEnclosures.size());
                for (String n : enclosures) {
                    int number = Integer.parseInt(n.trim());
                    Hashtable<String, String> peerEnclosure = table(ENCLOSURE.keySet());
                    int peerCode = Enclosure.apiGetAttribute(null, index, n, peerEnclosure);
                    compare("controller " + index + " enclosure " + n, peerCode, peerEnclosure, ENCLOSURE,
                            () -> c.enclosure(number), drift);
                }
            }
            assertEquals(11, assertThrows(RaidException.class, () -> c.enclosure(250)).code());

            List<String> physical = new ArrayList<>();
            code = Controller.apiDiscover(null, index, "PD", physical);
            if (code != 0) {
                assertEquals(code, assertThrows(RaidException.class, c::physicalDrives).code());
            } else {
                for (RaidPhysicalDrive d : c.physicalDrives()) {
                    comparePhysical(index, d, drift);
                }
                for (int n = 255; n >= 0; n--) {
                    if (!physical.contains(String.format("%03d", n)) && !physical.contains(Integer.toString(n))) {
                        RaidPhysicalDrive missing = c.physicalDrive(n);
                        assertEquals(7, assertThrows(RaidException.class, missing::info).code());
                        break;
                    }
                }
            }

            List<String> listed = new ArrayList<>();
            code = Controller.apiDiscover(null, index, "LD", listed);
            if (code != 0) {
                assertEquals(code, assertThrows(RaidException.class, c::logicalDrives).code());
                continue;
            }
            List<RaidLogicalDrive> drives = c.logicalDrives();
            assertEquals(listed.size(), drives.size());
            for (RaidLogicalDrive d : drives) {
                String object = "controller " + index + " logical drive " + d.number();
                Hashtable<String, String> peerDrive = table(LOGICAL.keySet());
                code = LogicalDrive.apiGetAttribute(null, index, Integer.toString(d.number()), peerDrive);
                compare(object, code, peerDrive, LOGICAL, d::info, drift);
                if (slowChecks-- > 0) {
                    Hashtable<String, String> peerProgress = table(PROGRESS.keySet());
                    code = LogicalDrive.apiGetAttribute(null, index, Integer.toString(d.number()), peerProgress);
                    compare(object + " progress", code, peerProgress, PROGRESS, d::infoWithProgress, drift);
                }
            }
        }
        assertEquals(List.of(), drift);
    }

    static void comparePhysical(String index, RaidPhysicalDrive d, List<String> drift) {
        String object = "controller " + index + " physical drive " + d.number();
        String number = Integer.toString(d.number());
        Hashtable<String, String> peer = table(PHYSICAL_LIVE);
        int code = PhysicalDrive.apiGetAttribute(null, index, number, peer);
        if (code != 0) {
            assertEquals(code, assertThrows(RaidException.class, d::info).code(), object);
            return;
        }
        PhysicalDriveInfo info = d.info();
        Map<String, String> typed = physicalTexts(info);
        assertEquals(new java.util.TreeSet<>(peer.keySet()), new java.util.TreeSet<>(typed.keySet()), object);
        for (Map.Entry<String, String> t : typed.entrySet()) {
            if (!t.getValue().equals(peer.get(t.getKey()))) {
                drift.add(object + " " + t.getKey() + ": peer \"" + peer.get(t.getKey()) + "\", typed \""
                        + t.getValue() + "\"");
            }
        }
        for (ExtentInfo e : info.extents()) {
            Hashtable<String, String> extent = table(EXTENT.keySet());
            code = Extend.apiGetAttribute(null, index, number, Integer.toString(e.position()), extent);
            compare(object + " extent " + e.position(), code, extent, EXTENT, () -> e, drift);
        }
        List<String> ids = new ArrayList<>();
        assertEquals(0, PhysicalDrive.apiDiscover(null, index, number, ids));
        assertEquals(ids.size(), d.extents().size(), object + " extents");
    }

    /** Record text as the event document escapes it. */
    static String xml(String text) {
        StringBuilder out = new StringBuilder();
        text.codePoints().forEach(c -> {
            switch (c) {
                case '&' -> out.append("&amp;");
                case '<' -> out.append("&lt;");
                case '>' -> out.append("&gt;");
                case '\'' -> out.append("&apos;");
                case '"' -> out.append("&quot;");
                default -> out.appendCodePoint(c < 0x20 && c != '\t' && c != '\n' && c != '\r' ? 0xFFFD : c);
            }
        });
        return out.toString();
    }

    /** The event document the peer method writes, with the time stamps left out. */
    static String document(List<Event> events) {
        StringBuilder out = new StringBuilder(events.isEmpty() ? "" : "<eventSet>");
        for (Event e : events) {
            out.append("<event><timeStamp></timeStamp><id>").append(e.id()).append("</id><severity>")
                    .append(e.severity().code()).append("</severity><arrayName>").append(xml(e.arrayName()))
                    .append("</arrayName>");
            for (int i = 0; i < e.parameters().size(); i++) {
                out.append("<parameter source='").append(i).append("' value='").append(e.parameters().get(i))
                        .append("'/>");
            }
            out.append("<info>").append(xml(e.text())).append("</info></event>");
        }
        return out.append(events.isEmpty() ? "" : "</eventSet>").toString();
    }

    @Test
    void eventsAreThePeerDocumentsEventsWithTheLibrarysOwnTimes() {
        long now = java.time.Instant.now().getEpochSecond();
        boolean older = false;
        for (RaidController c : raid.controllers()) {
            String peer = Controller.getEvents(null, Integer.toString(c.index()));
            if (peer.isEmpty()) {
                // The peer method reads a failing log as an empty one.
                try {
                    assertEquals(List.of(), c.events());
                } catch (RaidException refused) {
                    assertTrue(refused.code() != 0);
                }
                continue;
            }
            List<Event> events = c.events();
            assertEquals(peer.replaceAll("<timeStamp>[0-9]+</timeStamp>", "<timeStamp></timeStamp>"),
                    document(events), "controller " + c.index());
            for (Event e : events) {
                older |= e.time().getEpochSecond() < now - 3600;
            }
        }
        if (System.getenv("VORMEX_MACHINE") == null) {
            assertTrue(older, "the built-in machine's events keep the times it recorded, not the time of reading");
        }
    }

    @Test
    void aControllerTheLibraryCannotReadThrowsItsCode() {
        RaidController missing = new RaidController(raid, raid.subsystems().isEmpty() ? new RaidSubsystem(raid, 0)
                : raid.subsystems().get(0), 999);
        assertEquals(5, assertThrows(RaidException.class, missing::info).code());
        assertEquals(17, assertThrows(RaidException.class, missing::battery).code());
    }
}
