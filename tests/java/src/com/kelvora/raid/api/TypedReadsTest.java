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
import com.kelvora.raid.Subsystem;
import com.kelvora.raid.LogicalDrive;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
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


    /**
     * A controller's tree read in one call holds what reading the controller,
     * its battery, its listings and each listed object one at a time gives,
     * and what one of those could not read.
     */
    @Test
    void treeHoldsWhatTheOneObjectReadsGive() {
        for (RaidController c : raid.controllers()) {
            ControllerTree tree = c.tree();
            List<RaidException> unreadable = new ArrayList<>();
            assertEquals(read(c::info, unreadable), tree.info(), c.toString());
            BatteryInfo battery = read(c::batteryInfo, unreadable);
            assertEquals(battery, tree.battery(), c.toString());
            List<LogicalDriveInfo> logical = new ArrayList<>();
            for (RaidLogicalDrive d : listed(c::logicalDrives, unreadable)) {
                add(logical, read(d::info, unreadable));
            }
            List<PhysicalDriveInfo> physical = new ArrayList<>();
            for (RaidPhysicalDrive d : listed(c::physicalDrives, unreadable)) {
                add(physical, read(d::info, unreadable));
            }
            List<EnclosureInfo> enclosures = new ArrayList<>();
            for (int n : listed(c::enclosureNumbers, unreadable)) {
                add(enclosures, read(() -> c.enclosure(n), unreadable));
            }
            assertEquals(logical, tree.logicalDrives(), c.toString());
            assertEquals(physical, tree.physicalDrives(), c.toString());
            assertEquals(enclosures, tree.enclosures(), c.toString());
            assertEquals(unreadable.stream().map(RaidException::code).toList(),
                    tree.unreadable().stream().map(RaidException::code).toList(), c.toString());
            assertEquals(unreadable.isEmpty(), tree.complete());
        }
    }

    private static <T> T read(java.util.function.Supplier<T> read, List<RaidException> unreadable) {
        try {
            return read.get();
        } catch (RaidException e) {
            unreadable.add(e);
            return null;
        }
    }

    private static <T> List<T> listed(java.util.function.Supplier<List<T>> list, List<RaidException> unreadable) {
        List<T> out = read(list, unreadable);
        return out == null ? List.of() : out;
    }

    private static <T> void add(List<T> to, T value) {
        if (value != null) {
            to.add(value);
        }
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

    /** Every key the peer read puts for a drive (live and fixed), with the typed value formatted as it formats it. */
    static final Map<String, Function<PhysicalDriveInfo, String>> PHYSICAL = new LinkedHashMap<>();
    /** The keys of each extent in a drive's listing, after its "ext%03d:" prefix. */
    static final Map<String, Function<ExtentInfo, String>> EXTENT_LISTING = new LinkedHashMap<>();
    static final Map<String, Function<RaidSubsystem, String>> SUBSYSTEM = new LinkedHashMap<>();

    /** Every key the peer read puts for a drive, with the typed value formatted as it formats it. */
    static Map<String, String> physicalTexts(PhysicalDriveInfo d) {
        Map<String, String> m = new LinkedHashMap<>();
        PHYSICAL.forEach((key, format) -> m.put(key, format.apply(d)));
        for (ExtentInfo e : d.extents()) {
            String prefix = String.format("ext%03d:", e.position());
            EXTENT_LISTING.forEach((key, format) -> m.put(prefix + key, format.apply(e)));
        }
        return m;
    }

    static String nth(List<Integer> readings, int n) {
        return n < readings.size() ? Integer.toString(readings.get(n)) : "";
    }

    /** A time as the peer prints it: seconds since 1970, "0" for none. */
    static String seconds(java.time.Instant time) {
        return time == null ? "0" : Long.toString(time.getEpochSecond());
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
        Map<String, Function<PhysicalDriveInfo, String>> pd = PHYSICAL;
        pd.put("patrolState", d -> d.patrol().state() == PatrolState.UNKNOWN ? "0"
                : Integer.toString(d.patrol().state().code()));
        pd.put("patrolProgress", d -> Integer.toString(d.patrol().progress()));
        pd.put("patrolStartTime", d -> seconds(d.patrol().startTime()));
        pd.put("patrolLastResumeTime", d -> seconds(d.patrol().lastResumeTime()));
        pd.put("patrolWatermark", d -> Long.toUnsignedString(d.patrol().watermark()));
        pd.put("patrolLoopCount", d -> Integer.toString(d.patrol().loops()));
        pd.put("patrolErrorCount", d -> Integer.toString(d.patrol().errors()));
        pd.put("identifyState", d -> Integer.toString(d.identifyState()));
        pd.put("BSLLog", d -> badSectorLog(d.badSectors()));
        pd.put("3GTransferEnabled", d -> Integer.toString(d.transferSpeed()));
        pd.put("driveModel", PhysicalDriveInfo::model);
        pd.put("firmwareVersion", PhysicalDriveInfo::firmware);
        pd.put("driveSN", PhysicalDriveInfo::serialNumber);
        pd.put("driveStatus", d -> flag(d.hasExtents()));
        pd.put("driveSize", d -> Long.toUnsignedString(d.sizeBytes()));
        pd.put("driveSector", d -> Integer.toString(d.sectorsPerTrack()));
        pd.put("driveHead", d -> Integer.toString(d.heads()));
        pd.put("driveCylinder", d -> Long.toString(d.cylinders()));
        pd.put("portNumber", d -> Integer.toString(d.portNumber()));
        pd.put("targetID", d -> Integer.toString(d.targetId()));
        pd.put("smartSupport", d -> Integer.toString(d.smart().supportByte()));
        pd.put("smartEnabled", d -> Integer.toString(d.smart().enabledByte()));
        pd.put("smartStatus", d -> Integer.toString(d.smart().enabledByte()));
        pd.put("ultraDMASupport", d -> Integer.toString(d.ultraDmaSupport()));
        pd.put("ultraDMAMode", d -> Integer.toString(d.ultraDmaMode()));
        pd.put("multiWordDMASupport", d -> Integer.toString(d.multiwordDmaSupport()));
        pd.put("multiWordDMAMode", d -> Integer.toString(d.multiwordDmaMode()));
        pd.put("pioMode", d -> Integer.toString(d.pioMode()));
        pd.put("writeCacheSupport", d -> Integer.toString(d.writeCache().supportByte()));
        pd.put("writeCacheEnabled", d -> Integer.toString(d.writeCache().enabledByte()));
        pd.put("enclosureID", d -> String.format("%03d", d.enclosureId()));
        pd.put("pdType", d -> flag(d.sata()));
        pd.put("carrierIDInEnclosure", d -> Integer.toString(d.carrier()));
        pd.put("3GTransferSupported", d -> Integer.toString(d.threeGigabitTransfer().supportByte()));
        pd.put("3GTransferState", d -> Integer.toString(d.threeGigabitTransfer().enabledByte()));
        pd.put("TCQSupport", d -> Integer.toString(d.tcq().supportByte()));
        pd.put("TCQEnabled", d -> Integer.toString(d.tcq().enabledByte()));
        pd.put("NCQSupport", d -> Integer.toString(d.ncq().supportByte()));
        pd.put("NCQEnabled", d -> Integer.toString(d.ncq().enabledByte()));
        EXTENT_LISTING.put("startLBA", e -> Long.toUnsignedString(e.startLba()));
        EXTENT_LISTING.put("size", e -> Long.toUnsignedString(e.sizeBytes()));
        EXTENT_LISTING.put("arrayID", e -> String.format("%03d", e.arrayId()));
        EXTENT_LISTING.put("status", e -> Integer.toString(e.use().code()));
        EXTENT_LISTING.put("functionalStatus", e -> flag(e.functional()));
        // The listing reports a predicted failure before the activities.
        EXTENT_LISTING.put("maintenanceStatus", e -> e.maintenance() != ExtentMaintenance.FAILED
                && e.predictiveFailure() ? "6" : Integer.toString(e.maintenance().code()));

        SUBSYSTEM.put("modelName", RaidSubsystem::modelName);

        Map<String, Function<ControllerInfo, String>> c = CONTROLLER;
        c.put("adapterName", i -> i.identity().modelName());
        c.put("driverVersion", i -> i.versions().driver().toString());
        c.put("memoryType", i -> Integer.toString(i.memory().typeCode()));
        c.put("memoryECCType", i -> Integer.toString(i.memory().eccTypeCode()));
        c.put("memorySpeed", i -> Integer.toString(i.memory().speedMhz()));
        c.put("memorySize", i -> Integer.toString(i.memory().sizeMib()));
        c.put("maxPDSupport", i -> Integer.toString(i.limits().maxPhysicalDrives()));
        c.put("maxLDSupport", i -> Integer.toString(i.limits().maxLogicalDrives()));
        c.put("rebuildRate", i -> Integer.toString(i.rates().rebuildRate()));
        c.put("synchronizationRate", i -> Integer.toString(i.rates().synchronizationRate()));
        c.put("mediaPatrolRate", i -> Integer.toString(i.rates().mediaPatrolRate()));
        c.put("onlineExpansionRate", i -> Integer.toString(i.rates().onlineExpansionRate()));
        c.put("initializationRate", i -> Integer.toString(i.rates().initializationRate()));
        c.put("migrationRate", i -> Integer.toString(i.rates().migrationRate()));
        c.put("autoRebuildEnabled", i -> Integer.toString(i.switches().autoRebuildByte()));
        c.put("mediaPatrolEnabled", i -> Integer.toString(i.switches().mediaPatrolByte()));
        c.put("smartEnabled", i -> Integer.toString(i.switches().smartByte()));
        c.put("smartCheckPollInterval", i -> Long.toString(i.polling().smartCheckPollInterval().getSeconds()));
        c.put("enclosurePollInterval", i -> Long.toString(i.polling().enclosurePollInterval().getSeconds()));
        c.put("slotNumber", i -> Integer.toString(i.identity().slotNumber()));
        c.put("memoryBusWidth", i -> Integer.toString(i.memory().busWidthBits()));
        c.put("maxPortSupport", i -> Integer.toString(i.limits().maxPorts()));
        c.put("maxExtentPerDisk", i -> Integer.toString(i.limits().maxExtentsPerDisk()));
        c.put("buzzerEnabled", i -> Integer.toString(i.switches().buzzerByte()));
        c.put("batteryDetectionEnabled", i -> flag(i.switches().batteryDetection()));
        c.put("biosVersion", i -> i.versions().bios().toString());
        c.put("firmwareVersion", i -> i.versions().firmware().toString());
        c.put("serialNumber", i -> i.identity().serialNumber());
        c.put("autoRebuildPolicy", i -> Integer.toString(i.switches().autoRebuildPolicy()));
        for (int port = 0; port < 8; port++) {
            int p = port;
            c.put("portALPE" + p, i -> Long.toString(i.ports().alpeWords().get(p)));
            c.put("portHotPlug" + p, i -> Long.toString(i.ports().hotPlugWords().get(p)));
        }
        c.put("3GTransferEnabled", i -> Integer.toString(i.switches().threeGigabitTransferWord()));

        Map<String, Function<LogicalDriveInfo, String>> l = LOGICAL;
        l.put("driveName", LogicalDriveInfo::name);
        l.put("raidLevel", d -> Integer.toString(d.raidLevelCode()));
        l.put("sectorSize", d -> Integer.toString(d.sectorSizeBytes()));
        l.put("stripeSize", d -> Integer.toString(d.stripeSizeKib()));
        l.put("parityCount", d -> Integer.toString(d.parityCount()));
        l.put("subArrayCount", d -> Integer.toString(d.subArrayCount()));
        l.put("driveSize", d -> Long.toUnsignedString(d.sizeBytes()));
        l.put("minDriveSize", d -> Long.toUnsignedString(d.memberSizeBytes()));
        l.put("driveStatus", d -> Integer.toString(d.status().code()));
        l.put("driveConfig", d -> flag(d.configured()));
        l.put("driveActivity", d -> Integer.toString(d.activity().kind().code()));
        l.put("driveActivityState", d -> Integer.toString(d.activity().stateCode()));
        l.put("drivesInLogicalDrive", TypedReadsTest::members);
        l.put("drivesMapping", TypedReadsTest::members);
        l.put("targetRaidMode", d -> Integer.toString(d.targetRaidMode()));
        l.put("bgaStartTime", d -> seconds(d.activity().startTime()));
        l.put("bgaLastResumeTime", d -> seconds(d.activity().lastResumeTime()));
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
        e.put("fanSpeed", x -> nth(x.fanSpeedsRpm(), 0));
        e.put("temperature", x -> nth(x.temperaturesCelsius(), 0));
        for (int i = 0; i < 3; i++) {
            int n = i;
            e.put("fanSpeed" + n, x -> nth(x.fanSpeedsRpm(), n));
            e.put("temperature" + n, x -> nth(x.temperaturesCelsius(), n));
        }
        e.put("voltage3", x -> volts(x.supply3()));
        e.put("voltage5", x -> volts(x.supply5()));
        e.put("voltage12", x -> volts(x.supply12()));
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
        BATTERY.put("batteryState", b -> Integer.toString(b.stateCode()));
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
        for (RaidSubsystem s : raid.subsystems()) {
            String number = Integer.toUnsignedString(s.number());
            Hashtable<String, String> peer = table(SUBSYSTEM.keySet());
            int code = Subsystem.apiGetAttribute(number, peer);
            compare("subsystem " + number, code, peer, SUBSYSTEM, () -> s, drift);
        }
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

    /** The keys of a peer key table, KeyRow NAME[] = {{"key", ...}, ...}, in a bridge source file. */
    static Set<String> peerKeys(String file, String name) throws IOException {
        Path root = Path.of(System.getProperty("kelvora.nativeSources", "."));
        String source = Files.readString(root.resolve(file));
        Matcher table = Pattern.compile("KeyRow<[^>]*> " + name + "\\[\\] = \\{(.*?)\\n\\};", Pattern.DOTALL)
                .matcher(source);
        assertTrue(table.find(), file + " has no key table " + name);
        Set<String> keys = new TreeSet<>();
        Matcher row = Pattern.compile("\\{\"([^\"]+)\",").matcher(table.group(1));
        while (row.find()) {
            keys.add(row.group(1));
        }
        assertFalse(keys.isEmpty(), file + " " + name);
        return keys;
    }

    /**
     * Every key the peer methods answer or put, read from their key tables,
     * has its typed value in the tables above, and no typed value stands for
     * a key the peer does not know: a key added to a peer table fails here
     * until the typed API carries it.
     */
    @Test
    void everyPeerKeyHasATypedValue() throws IOException {
        Set<String> logical = new TreeSet<>(LOGICAL.keySet());
        logical.addAll(PROGRESS.keySet());
        Set<String> physical = new TreeSet<>(peerKeys("physicaldrive/physical_drive.cpp", "kLiveKeys"));
        assertEquals(physical, new TreeSet<>(PHYSICAL_LIVE), "live keys of a physical drive");
        physical.addAll(peerKeys("physicaldrive/physical_drive.cpp", "kFixedAttributes"));
        Map<String, Set<String>> typed = new LinkedHashMap<>();
        typed.put("subsystem/subsystem.cpp kSubsystemKeys", new TreeSet<>(SUBSYSTEM.keySet()));
        typed.put("subsystem/controller.cpp kControllerKeys", new TreeSet<>(CONTROLLER.keySet()));
        typed.put("enclosure/battery.cpp kBatteryKeys", new TreeSet<>(BATTERY.keySet()));
        typed.put("enclosure/enclosure.cpp kEnclosureKeys", new TreeSet<>(ENCLOSURE.keySet()));
        typed.put("logicaldrive/logical_drive.cpp kDriveKeys", logical);
        typed.put("physicaldrive/extent.cpp kExtentKeys", new TreeSet<>(EXTENT.keySet()));
        typed.put("physicaldrive/physical_drive.cpp kExtentListing", new TreeSet<>(EXTENT_LISTING.keySet()));
        List<String> unmapped = new ArrayList<>();
        for (Map.Entry<String, Set<String>> t : typed.entrySet()) {
            String[] where = t.getKey().split(" ");
            Set<String> peer = peerKeys(where[0], where[1]);
            for (String key : peer) {
                if (!t.getValue().contains(key)) {
                    unmapped.add(t.getKey() + ": peer key \"" + key + "\" has no typed value");
                }
            }
            for (String key : t.getValue()) {
                if (!peer.contains(key)) {
                    unmapped.add(t.getKey() + ": typed value for \"" + key + "\", which the peer does not know");
                }
            }
        }
        for (String key : physical) {
            if (!PHYSICAL.containsKey(key)) {
                unmapped.add("physical drive: peer key \"" + key + "\" has no typed value");
            }
        }
        assertEquals(physical, new TreeSet<>(PHYSICAL.keySet()), "live and fixed keys of a physical drive");
        assertEquals(List.of(), unmapped);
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

    /**
     * The running operation's percent that every read carries comes from the
     * record the progress key of its kind reads: read before the progress
     * readings (which wait), it is at most theirs, as progress only grows.
     */
    @Test
    void theActivitysPercentIsItsProgressRecords() {
        int running = 0;
        for (RaidController c : raid.controllers()) {
            List<RaidLogicalDrive> drives;
            try {
                drives = c.logicalDrives();
            } catch (RaidException unreadable) {
                continue;
            }
            for (RaidLogicalDrive d : drives) {
                LogicalDriveInfo before;
                try {
                    before = d.info();
                } catch (RaidException unreadable) {
                    continue;
                }
                BackgroundActivity a = before.activity();
                if (a.kind() == ActivityKind.NONE) {
                    assertTrue(a.progress().isEmpty(), d + ": nothing runs");
                    continue;
                }
                running++;
                LogicalDriveInfo after = d.infoWithProgress();
                if (after.activity().kind() != a.kind()) {
                    continue;
                }
                ProgressReadings r = after.progress().orElseThrow();
                int reading = switch (a.kind()) {
                    case REBUILD -> r.rebuild();
                    case MIGRATION -> r.migration();
                    case INITIALIZATION -> r.initialization();
                    default -> r.redundancyCheck();
                };
                int percent = a.progress().orElseThrow();
                assertTrue(percent >= 0 && percent <= reading, d + ": " + percent + "% then " + reading + "%");
            }
        }
        if (System.getenv("VORMEX_MACHINE") == null || System.getenv("VORMEX_MACHINE").isEmpty()) {
            assertTrue(running > 0, "the built-in machine runs a redundancy check and a rebuild");
        }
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
