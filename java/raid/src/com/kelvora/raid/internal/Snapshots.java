package com.kelvora.raid.internal;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.*;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;

/**
 * Decodes the answers of the typed reads. Each entry takes the raw bytes the
 * bridge handed over (a snapshot: library statuses and records) and gives
 * the typed value, or throws {@link RaidException} with the failing status or
 * {@link RaidException#MALFORMED_ANSWER}; it never gives a value the bytes
 * do not hold. The entries are pure functions, safe on any thread.
 */
public final class Snapshots {
    private Snapshots() {
    }

    /**
     * Decodes a battery snapshot: the read's status, then the 112-byte
     * battery information record.
     *
     * @param snapshot what the bridge answered
     * @return the battery
     * @throws RaidException code 17 when the library could not read the battery
     */
    public static BatteryInfo battery(byte[] snapshot) {
        return battery(RecordBytes.of(snapshot, Layout.BatterySnapshot.SIZE, "battery"));
    }

    private static BatteryInfo battery(RecordBytes s) {
        if (s.i32(Layout.BatterySnapshot.INFO_STATUS) != 0) {
            throw new RaidException(ResultCode.BATTERY_UNREADABLE, "battery");
        }
        return batteryRecord(s.sub(Layout.BatterySnapshot.INFO, Layout.BatterySnapshot.SIZE - 4));
    }

    /**
     * Decodes a controller's whole tree: each part as the one-object
     * decoders decode it, what fails to decode (or was not listed) in the
     * tree's unreadable list.
     *
     * @param tree what the bridge answered
     * @param controller the controller read, for the messages
     * @return the tree
     * @throws RaidException code 5 when the controller could not be read
     */
    public static ControllerTree tree(byte[] tree, RaidController controller) {
        return tree(tree, controller, null);
    }

    /**
     * Decodes a controller's whole tree as {@link #tree(byte[], RaidController)}
     * does, and adds each part that could not be read or listed to
     * {@code failures} too, with the part it is and its number.
     *
     * @param tree what the bridge answered
     * @param controller the controller read, for the messages
     * @param failures where the parts that could not be read go, or null
     * @return the tree
     * @throws RaidException code 5 when the controller could not be read
     */
    public static ControllerTree tree(byte[] tree, RaidController controller, List<ReadFailure> failures) {
        RecordBytes t = RecordBytes.of(tree, Layout.ControllerTree.OBJECTS, "controller tree");
        if (t.i32(Layout.ControllerTree.CONTROLLER + Layout.ControllerSnapshot.INFO_STATUS) != 0) {
            throw new RaidException(ResultCode.CONTROLLER_UNREADABLE, "controller");
        }
        Unreadable unreadable = new Unreadable(failures);
        ControllerInfo info = null;
        try {
            info = controller(t.sub(Layout.ControllerTree.CONTROLLER, Layout.ControllerSnapshot.SIZE));
        } catch (RaidException e) {
            unreadable.add(ReadFailure.Part.CONTROLLER, -1, e);
        }
        BatteryInfo battery = null;
        try {
            battery = battery(t.sub(Layout.ControllerTree.BATTERY, Layout.BatterySnapshot.SIZE));
        } catch (RaidException e) {
            unreadable.add(ReadFailure.Part.BATTERY, -1, e);
        }
        int[] at = {Layout.ControllerTree.OBJECTS};
        List<LogicalDriveInfo> logical = treeList(t, tree, at, Layout.ControllerTree.LOGICAL_LIST,
                Layout.ControllerTree.LOGICAL_ENTRY, "logical drives of " + controller, unreadable,
                ReadFailure.Part.LOGICAL_DRIVE_LIST, ReadFailure.Part.LOGICAL_DRIVE, Snapshots::logicalDrive);
        List<PhysicalDriveInfo> physical = treeList(t, tree, at, Layout.ControllerTree.PHYSICAL_LIST,
                Layout.ControllerTree.PHYSICAL_ENTRY, "physical drives of " + controller, unreadable,
                ReadFailure.Part.PHYSICAL_DRIVE_LIST, ReadFailure.Part.PHYSICAL_DRIVE, Snapshots::physicalDrive);
        List<EnclosureInfo> enclosures = treeList(t, tree, at, Layout.ControllerTree.ENCLOSURE_LIST,
                Layout.ControllerTree.ENCLOSURE_ENTRY, "enclosures of " + controller, unreadable,
                ReadFailure.Part.ENCLOSURE_LIST, ReadFailure.Part.ENCLOSURE, Snapshots::enclosure);
        return new ControllerTree(info, battery, logical, physical, enclosures, unreadable.all);
    }

    /** What a tree could not read: its exceptions, and, when asked for, the parts they are of. */
    private static final class Unreadable {
        final List<RaidException> all = new ArrayList<>();
        final List<ReadFailure> failures;

        Unreadable(List<ReadFailure> failures) {
            this.failures = failures;
        }

        void add(ReadFailure.Part part, int number, RaidException e) {
            all.add(e);
            if (failures != null) {
                failures.add(new ReadFailure(part, number, e.code(), e.getMessage()));
            }
        }
    }

    private interface Decoder<T> {
        T decode(RecordBytes snapshot, int number);
    }

    /** One listing of the tree and its objects' entries from {@code at[0]} on, which it moves past them. */
    private static <T> List<T> treeList(RecordBytes t, byte[] tree, int[] at, int list, int entry, String what,
            Unreadable unreadable, ReadFailure.Part listPart, ReadFailure.Part objectPart, Decoder<T> decoder) {
        int status = t.i32(list + Layout.ControllerTree.LIST_STATUS);
        long count = t.u32(list + Layout.ControllerTree.LIST_COUNT);
        if (count > (tree.length - at[0]) / entry) {
            throw new RaidException(RaidException.MALFORMED_ANSWER, "controller tree");
        }
        if (status != 0) {
            // As the listing alone (Controller.apiDiscover) reports it.
            unreadable.add(listPart, -1, new RaidException(status, "Controller.apiDiscover", "listing the " + what));
        }
        List<T> out = new ArrayList<>((int) count);
        for (int i = 0; i < count; i++, at[0] += entry) {
            int number = t.i32(at[0] + Layout.ControllerTree.NUMBER);
            // Each part is decoded where it lies in the tree, not from a copy.
            RecordBytes snapshot = t.sub(at[0] + Layout.ControllerTree.SNAPSHOT, entry - Layout.ControllerTree.SNAPSHOT);
            try {
                out.add(decoder.decode(snapshot, number));
            } catch (RaidException e) {
                unreadable.add(objectPart, number, e);
            }
        }
        return out;
    }

    /**
     * Decodes a battery information record alone, as the library fills it.
     *
     * @param record the 112-byte record
     * @return the battery
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static BatteryInfo batteryRecord(byte[] record) {
        return batteryRecord(RecordBytes.of(record, Layout.BatteryInfo.PRESENCE_STATE.offset() + 1, "battery record"));
    }

    private static BatteryInfo batteryRecord(RecordBytes b) {
        int presence = Layout.BatteryInfo.presenceState(b);
        return BatteryInfo.ofRecord((presence & Layout.BatteryInfo.PRESENT) != 0, presence & 0x7F,
                Layout.BatteryInfo.temperature(b), Layout.BatteryInfo.voltage(b),
                Layout.BatteryInfo.capacity(b));
    }

    /**
     * Decodes a controller snapshot: the status and output of each library
     * call the controller's peer read makes (information, driver, buzzer,
     * ignore list, firmware, settings, transfer speed, the two settings of
     * ports 0 to 7) and the model name of its subsystem number.
     *
     * @param snapshot what the bridge answered
     * @return the controller
     * @throws RaidException code 5 when the controller could not be read, the
     *         library's status when one of the other calls failed
     */
    public static ControllerInfo controller(byte[] snapshot) {
        return controller(RecordBytes.of(snapshot, Layout.ControllerSnapshot.SIZE, "controller"));
    }

    private static ControllerInfo controller(RecordBytes s) {
        if (s.i32(Layout.ControllerSnapshot.INFO_STATUS) != 0) {
            throw new RaidException(ResultCode.CONTROLLER_UNREADABLE, "controller");
        }
        // Every status at once; only a failure looks for the first one.
        int failed = s.i32(Layout.ControllerSnapshot.DRIVER_STATUS) | s.i32(Layout.ControllerSnapshot.BUZZER_STATUS)
                | s.i32(Layout.ControllerSnapshot.IGNORE_LIST_STATUS) | s.i32(Layout.ControllerSnapshot.FIRMWARE_STATUS)
                | s.i32(Layout.ControllerSnapshot.SETTINGS_STATUS) | s.i32(Layout.ControllerSnapshot.TRANSFER_STATUS);
        for (int port = 0; port < Layout.ControllerSnapshot.PORTS; port++) {
            int shift = port * Layout.ControllerSnapshot.PORT_STRIDE;
            failed |= s.i32(Layout.ControllerSnapshot.PORT_ALPE_STATUS + shift)
                    | s.i32(Layout.ControllerSnapshot.PORT_HOT_PLUG_STATUS + shift);
        }
        if (failed != 0) {
            throw firstControllerFailure(s);
        }

        RecordBytes c = s.sub(Layout.ControllerSnapshot.INFO, Layout.ControllerInfo.SIZE);
        int autoRebuild = Layout.ControllerInfo.autoRebuildEnabled(c);
        int mediaPatrol = Layout.ControllerInfo.mediaPatrolEnabled(c);
        int smart = Layout.ControllerInfo.smartEnabled(c);
        int buzzer = s.u8(Layout.ControllerSnapshot.BUZZER);
        int transfer = s.i32(Layout.ControllerSnapshot.TRANSFER);
        int policy = Layout.ControllerSettings.autoRebuildPolicy(s, Layout.ControllerSnapshot.SETTINGS);
        boolean batteryDetection = !ignores(s, Layout.IgnoreEvents.BATTERY_DETECTION);
        int memoryType = Layout.ControllerInfo.memoryType(c);
        int memoryEcc = Layout.ControllerInfo.memoryEccType(c);
        int memorySpeed = Layout.ControllerInfo.memorySpeed(c);
        int memorySize = Layout.ControllerInfo.memorySize(c);
        int maxPhysical = Layout.ControllerInfo.maxPhysicalDrives(c);
        int maxLogical = Layout.ControllerInfo.maxLogicalDrives(c);
        int maxPorts = Layout.ControllerInfo.portCount(c);
        int maxExtents = Layout.ControllerInfo.maxExtentsPerDisk(c);
        int rebuildRate = Layout.ControllerInfo.rebuildRate(c);
        int synchronizationRate = Layout.ControllerInfo.synchronizationRate(c);
        int mediaPatrolRate = Layout.ControllerInfo.mediaPatrolRate(c);
        int expansionRate = Layout.ControllerInfo.onlineExpansionRate(c);
        int initializationRate = Layout.ControllerInfo.initializationRate(c);
        int migrationRate = Layout.ControllerInfo.migrationRate(c);
        int driver = Layout.ControllerSnapshot.DRIVER + Layout.DriverInfo.VERSION.offset();
        int firmware = Layout.ControllerSnapshot.FIRMWARE + Layout.FirmwareInfo.VERSION.offset();

        // The groups of the controller decoded last are taken again where this
        // read holds the same values: they are immutable, so sharing them is
        // safe, and a read then makes fewer objects. The field is written only
        // when a group changed, so threads reading one controller leave it be.
        ControllerInfo last = previous;
        ControllerInfo.Versions versions = last != null && same(s, driver, last.versions().driver())
                && same(c, Layout.ControllerInfo.BIOS_VERSION.offset(), last.versions().bios())
                && same(s, firmware, last.versions().firmware()) ? last.versions()
                : new ControllerInfo.Versions(s.version(driver), Layout.ControllerInfo.biosVersion(c),
                        s.version(firmware));
        ControllerInfo.Memory memory = last != null && last.memory().typeCode() == memoryType
                && last.memory().eccTypeCode() == memoryEcc && last.memory().speedMhz() == memorySpeed
                && last.memory().sizeMib() == memorySize ? last.memory()
                : new ControllerInfo.Memory(memoryType, memoryEcc, memorySpeed, memorySize,
                        Layout.ControllerInfo.MEMORY_BUS_WIDTH);
        ControllerInfo.Limits limits = last != null && last.limits().maxPhysicalDrives() == maxPhysical
                && last.limits().maxLogicalDrives() == maxLogical && last.limits().maxPorts() == maxPorts
                && last.limits().maxExtentsPerDisk() == maxExtents ? last.limits()
                : new ControllerInfo.Limits(maxPhysical, maxLogical, maxPorts, maxExtents);
        ControllerInfo.Rates rates = last != null && last.rates().rebuildRate() == rebuildRate
                && last.rates().synchronizationRate() == synchronizationRate
                && last.rates().mediaPatrolRate() == mediaPatrolRate
                && last.rates().onlineExpansionRate() == expansionRate
                && last.rates().initializationRate() == initializationRate
                && last.rates().migrationRate() == migrationRate ? last.rates()
                : new ControllerInfo.Rates(rebuildRate, synchronizationRate, mediaPatrolRate, expansionRate,
                        initializationRate, migrationRate);
        ControllerInfo.Switches switches = last != null && last.switches().autoRebuildByte() == autoRebuild
                && last.switches().autoRebuildPolicy() == policy && last.switches().mediaPatrolByte() == mediaPatrol
                && last.switches().smartByte() == smart && last.switches().buzzerByte() == buzzer
                && last.switches().batteryDetection() == batteryDetection
                && last.switches().threeGigabitTransferWord() == transfer ? last.switches()
                : new ControllerInfo.Switches(autoRebuild != 0, autoRebuild, policy, mediaPatrol != 0, mediaPatrol,
                        smart != 0, smart, buzzer != 0, buzzer, batteryDetection, transfer != 0, transfer);
        ControllerInfo info = new ControllerInfo(
                new ControllerInfo.Identity(
                        s.text(Layout.ControllerSnapshot.MODEL_NAME, Layout.ControllerSnapshot.MODEL_NAME_WIDTH),
                        Layout.ControllerInfo.deviceId(c),
                        Layout.ControllerInfo.slotNumber(c),
                        Layout.ControllerInfo.serialNumber(c)),
                versions, memory, limits, rates, switches,
                ControllerInfo.Polling.ofSeconds(Layout.ControllerInfo.smartCheckPollInterval(c),
                        Layout.ControllerInfo.enclosurePollInterval(c)),
                new ControllerInfo.Ports(PortSwitches.values(s, Layout.ControllerSnapshot.PORT_ALPE),
                        PortSwitches.values(s, Layout.ControllerSnapshot.PORT_HOT_PLUG)));
        if (last == null || versions != last.versions() || memory != last.memory() || limits != last.limits()
                || rates != last.rates() || switches != last.switches()) {
            previous = info;
        }
        return info;
    }

    /** The controller decoded last, whose groups the next decode takes again where they hold its values. */
    private static ControllerInfo previous;

    /** Whether the four words at {@code offset} are the parts of {@code v}. */
    private static boolean same(RecordBytes r, int offset, Version v) {
        return r.i32(offset) == v.major() && r.i32(offset + 4) == v.minor() && r.i32(offset + 8) == v.release()
                && r.i32(offset + 12) == v.build();
    }

    /** The first failing call of a controller snapshot, in the order the calls were made. */
    private static RaidException firstControllerFailure(RecordBytes s) {
        int[] statuses = {Layout.ControllerSnapshot.DRIVER_STATUS, Layout.ControllerSnapshot.BUZZER_STATUS,
            Layout.ControllerSnapshot.IGNORE_LIST_STATUS, Layout.ControllerSnapshot.FIRMWARE_STATUS,
            Layout.ControllerSnapshot.SETTINGS_STATUS, Layout.ControllerSnapshot.TRANSFER_STATUS};
        String[] names = {"driver information", "buzzer", "ignored events", "firmware version",
            "controller settings", "transfer speed"};
        for (int i = 0; i < statuses.length; i++) {
            checkStatus(s, statuses[i], names[i]);
        }
        for (int port = 0; port < Layout.ControllerSnapshot.PORTS; port++) {
            int shift = port * Layout.ControllerSnapshot.PORT_STRIDE;
            checkStatus(s, Layout.ControllerSnapshot.PORT_ALPE_STATUS + shift, "port link power management");
            checkStatus(s, Layout.ControllerSnapshot.PORT_HOT_PLUG_STATUS + shift, "port hot plug");
        }
        throw new IllegalStateException("no failing status");
    }

    /**
     * The lists of the eight ports' words and switches. The library answers 0
     * or 1 for a port as a rule: the lists of those words, and of the
     * switches, one for each combination (bit n set: port n on), are made
     * once and shared by every read, as they are immutable. Any other word
     * gets a list of its own.
     */
    public static final class PortSwitches {
        private static final List<List<Boolean>> BY_MASK = byMask(on -> on);
        private static final List<List<Long>> WORDS_BY_MASK = byMask(on -> on ? 1L : 0L);

        private PortSwitches() {
        }

        private static <T> List<List<T>> byMask(java.util.function.Function<Boolean, T> value) {
            List<List<T>> lists = new ArrayList<>(1 << Layout.ControllerSnapshot.PORTS);
            for (int mask = 0; mask < 1 << Layout.ControllerSnapshot.PORTS; mask++) {
                List<T> ports = new ArrayList<>(Layout.ControllerSnapshot.PORTS);
                for (int port = 0; port < Layout.ControllerSnapshot.PORTS; port++) {
                    ports.add(value.apply((mask >>> port & 1) != 0));
                }
                lists.add(List.copyOf(ports));
            }
            return List.copyOf(lists);
        }

        /** The eight ports' unsigned words of a snapshot, the first at OFFSET. */
        static List<Long> values(RecordBytes s, int offset) {
            int mask = 0;
            boolean flags = true;
            for (int port = 0; port < Layout.ControllerSnapshot.PORTS; port++) {
                int word = s.i32(offset + port * Layout.ControllerSnapshot.PORT_STRIDE);
                flags &= (word & ~1) == 0;
                mask |= (word & 1) << port;
            }
            if (flags) {
                return WORDS_BY_MASK.get(mask);
            }
            Long[] words = new Long[Layout.ControllerSnapshot.PORTS];
            for (int port = 0; port < words.length; port++) {
                words[port] = Integer.toUnsignedLong(s.i32(offset + port * Layout.ControllerSnapshot.PORT_STRIDE));
            }
            return List.of(words);
        }

        /** Per port, whether its word is not 0. */
        public static List<Boolean> on(List<Long> words) {
            if (words.size() != Layout.ControllerSnapshot.PORTS) {
                return words.stream().map(w -> w != 0).toList();
            }
            int mask = 0;
            for (int port = 0; port < words.size(); port++) {
                mask |= (words.get(port) != 0 ? 1 : 0) << port;
            }
            return BY_MASK.get(mask);
        }
    }

    /**
     * Decodes a logical drive snapshot: a flags word, then the status and
     * output of the information read, the settings read, the progress read
     * of the running activity and, when the flags say they were read, the
     * four progress reads.
     *
     * @param snapshot what the bridge answered
     * @param number the logical drive number asked for
     * @return the logical drive
     * @throws RaidException with the library's status when one of the reads failed
     */
    public static LogicalDriveInfo logicalDrive(byte[] snapshot, int number) {
        return logicalDrive(RecordBytes.of(snapshot, Layout.LogicalDriveSnapshot.SIZE, "logical drive"), number);
    }

    private static LogicalDriveInfo logicalDrive(RecordBytes s, int number) {
        String what = "logical drive " + number;
        checkStatus(s, Layout.LogicalDriveSnapshot.INFO_STATUS, what, "");
        checkStatus(s, Layout.LogicalDriveSnapshot.SETTINGS_STATUS, what, " settings");
        checkStatus(s, Layout.LogicalDriveSnapshot.ACTIVITY_STATUS, what, " activity");
        RecordBytes d = s.sub(Layout.LogicalDriveSnapshot.INFO, Layout.LogicalDriveSnapshot.SETTINGS_STATUS
                - Layout.LogicalDriveSnapshot.INFO);
        int flags = s.i32(Layout.LogicalDriveSnapshot.FLAGS);
        int status = Layout.LogicalDriveInfo.status(d);
        int level = Layout.LogicalDriveInfo.raidLevel(d);
        int parity = Layout.LogicalDriveInfo.parityCount(d);
        int subArrays = Layout.LogicalDriveInfo.subArrayCount(d);
        long bytes = Layout.LogicalDriveInfo.sectors(d) * 512;

        int count = Math.min(Layout.LogicalDriveInfo.memberCount(d), Layout.LogicalDriveInfo.MEMBERS.count());
        Integer[] members = new Integer[count];
        for (int i = 0; i < count; i++) {
            members[i] = Layout.LogicalMember.member(d, Layout.LogicalDriveInfo.MEMBERS.at(i));
        }
        // The share is worked out from the record's member count, as the peer read does.
        int listed = Layout.LogicalDriveInfo.memberCount(d);
        int divisor = level == 1 || level == 16 ? listed / 2 : level == 5 ? listed - 1
                : level == 80 ? listed - subArrays : level == 96 ? listed - parity : listed;
        long share = divisor > 0 ? Long.divideUnsigned(bytes, divisor) : 0;

        int cache = Layout.LogicalSettings.cacheFlags(s, Layout.LogicalDriveSnapshot.SETTINGS);
        boolean auto = (cache & Layout.LogicalSettings.AUTO_SWITCH) != 0;
        WriteCacheMode state = (cache & Layout.LogicalSettings.WRITE_THROUGH) != 0 ? WriteCacheMode.WRITE_THROUGH
                : (cache & Layout.LogicalSettings.WRITE_BACK) != 0 ? WriteCacheMode.WRITE_BACK : WriteCacheMode.OFF;

        long start = Layout.LogicalDriveInfo.activityStart(d);
        long resume = Layout.LogicalDriveInfo.activityLastResume(d);
        int activityRecord = flags >>> Layout.LogicalDriveSnapshot.ACTIVITY_SHIFT & 0xFF;
        int percent = activityField(s, activityRecord, true);
        BackgroundActivity activity = new BackgroundActivity(activityKind(status), null,
                activityField(s, activityRecord, false), start <= 10000 ? null : Instant.ofEpochSecond(start),
                resume <= 10000 || resume == 0xFFFF_FFFFL ? null : Instant.ofEpochSecond(resume),
                percent < 0 ? null : percent);

        ProgressReadings progress = null;
        if ((flags & Layout.LogicalDriveSnapshot.PROGRESS_READ) != 0) {
            checkStatus(s, Layout.LogicalDriveSnapshot.REDUNDANCY_CHECK_STATUS, what, " redundancy check progress");
            checkStatus(s, Layout.LogicalDriveSnapshot.REBUILD_STATUS, what, " rebuild progress");
            checkStatus(s, Layout.LogicalDriveSnapshot.MIGRATION_STATUS, what, " migration progress");
            checkStatus(s, Layout.LogicalDriveSnapshot.INITIALIZATION_STATUS, what, " initialization progress");
            progress = new ProgressReadings(
                    Layout.RedundancyProgress.percent(s, Layout.LogicalDriveSnapshot.REDUNDANCY_CHECK),
                    Layout.RebuildProgress.percent(s, Layout.LogicalDriveSnapshot.REBUILD),
                    Layout.MigrationProgress.percent(s, Layout.LogicalDriveSnapshot.MIGRATION),
                    Layout.InitProgress.percent(s, Layout.LogicalDriveSnapshot.INITIALIZATION));
        }

        return new LogicalDriveInfo(number,
                Layout.LogicalDriveInfo.name(d),
                Layout.LogicalDriveInfo.serialNumber(d),
                level, Layout.LogicalDriveInfo.targetRaidMode(d), Layout.LogicalDriveInfo.sectorSize(d),
                Layout.LogicalDriveInfo.stripeSize(d), parity, subArrays, bytes, share,
                (status & Layout.LogicalDriveInfo.ONLINE) != 0 ? LogicalDriveStatus.ONLINE
                        : (status & Layout.LogicalDriveInfo.CRITICAL) != 0 ? LogicalDriveStatus.CRITICAL
                        : (status & Layout.LogicalDriveInfo.OFFLINE) != 0 ? LogicalDriveStatus.OFFLINE
                        : LogicalDriveStatus.UNKNOWN,
                (status & Layout.LogicalDriveInfo.CONFIGURED) != 0, activity, List.of(members),
                auto ? WriteCacheMode.AUTO : state, state, auto, (cache & Layout.LogicalSettings.READ_AHEAD) != 0,
                progress);
    }

    /**
     * Decodes an event log snapshot: the read's status, the words {first,
     * count} the library wrote back, then its buffer of a 64-byte header
     * and up to 51 records. A count beyond the records the buffer holds
     * reads as the records it holds.
     *
     * @param snapshot what the bridge answered
     * @return the events, oldest first
     * @throws RaidException with the library's status when the log could not be read
     */
    public static List<Event> events(byte[] snapshot) {
        RecordBytes s = RecordBytes.of(snapshot, Layout.EventsSnapshot.SIZE, "event log");
        checkStatus(s, Layout.EventsSnapshot.STATUS, "event log", "");
        long count = Math.min(s.u32(Layout.EventsSnapshot.COUNT), Layout.EventLog.MAX_RECORDS);
        List<Event> out = new ArrayList<>((int) count);
        for (int k = 0; k < count; k++) {
            RecordBytes r = s.sub(Layout.EventsSnapshot.BUFFER + Layout.EventLog.HEADER_SIZE
                    + k * Layout.EventLog.RECORD_SIZE, Layout.EventLog.RECORD_SIZE);
            long id = Layout.EventRecord.id(r);
            Long[] parameters = new Long[Layout.EventRecord.PARAMETERS.count()];
            for (int i = 0; i < parameters.length; i++) {
                parameters[i] = Layout.EventParameter.parameter(r, Layout.EventRecord.PARAMETERS.at(i));
            }
            out.add(new Event(Instant.ofEpochSecond(Layout.EventRecord.time(r)), id,
                    Severity.ofEventId(id), Layout.EventRecord.arrayName(r),
                    List.of(parameters), Layout.EventRecord.info(r)));
        }
        return List.copyOf(out);
    }

    /**
     * Decodes an enclosure snapshot: the status and record of the
     * information read, then of the status read.
     *
     * @param snapshot what the bridge answered
     * @param number the enclosure number asked for
     * @return the enclosure
     * @throws RaidException code 11 when either record could not be read
     */
    public static EnclosureInfo enclosure(byte[] snapshot, int number) {
        return enclosure(RecordBytes.of(snapshot, Layout.EnclosureSnapshot.SIZE, "enclosure"), number);
    }

    private static EnclosureInfo enclosure(RecordBytes s, int number) {
        if (s.i32(Layout.EnclosureSnapshot.INFO_STATUS) != 0 || s.i32(Layout.EnclosureSnapshot.STATUS_STATUS) != 0) {
            throw new RaidException(com.kelvora.raid.ResultCode.ENCLOSURE_UNREADABLE, "enclosure " + number);
        }
        int info = Layout.EnclosureSnapshot.INFO;
        List<Integer> fans = new ArrayList<>();
        List<Integer> temperatures = new ArrayList<>();
        long[] supplies = {-1, -1, -1};
        for (int i = 0; i < Layout.EnclosureStatus.SENSORS.count(); i++) {
            int at = Layout.EnclosureSnapshot.STATUS + Layout.EnclosureStatus.SENSORS.at(i);
            int kind = Layout.EnclosureSensor.sensorKind(s, at);
            int reading = Layout.EnclosureSensor.sensorReading(s, at);
            if (kind == Layout.EnclosureStatus.FAN) {
                fans.add(reading);
            } else if (kind == Layout.EnclosureStatus.TEMPERATURE) {
                temperatures.add(reading);
            } else if (kind >= Layout.EnclosureStatus.VOLTAGE_3 && kind <= Layout.EnclosureStatus.VOLTAGE_12
                    && supplies[kind - Layout.EnclosureStatus.VOLTAGE_3] < 0) {
                supplies[kind - Layout.EnclosureStatus.VOLTAGE_3] = reading & 0xFFFF_FFFFL;
            }
        }
        return new EnclosureInfo(number, Layout.EnclosureInfo.typeCode(s, info),
                Layout.EnclosureInfo.fanCount(s, info), Layout.EnclosureInfo.temperatureCount(s, info),
                Layout.EnclosureInfo.voltageCount(s, info), Layout.EnclosureInfo.carrierCount(s, info),
                fans, temperatures, supply(supplies[0]), supply(supplies[1]), supply(supplies[2]));
    }

    private static Long supply(long millivolts) {
        return millivolts < 0 ? null : millivolts;
    }

    /**
     * Decodes a physical drive snapshot: the status and output of the
     * information, settings, media patrol, identify, bad-sector log and
     * transfer speed reads. An extent count beyond the record's sixteen
     * entries, or a log length beyond its thirty, reads as what the record
     * holds.
     *
     * @param snapshot what the bridge answered
     * @param number the physical drive number asked for
     * @return the drive
     * @throws RaidException code 7 when the drive cannot be read, the
     *         library's status when one of its other reads failed
     */
    public static PhysicalDriveInfo physicalDrive(byte[] snapshot, int number) {
        return physicalDrive(RecordBytes.of(snapshot, Layout.PhysicalDriveSnapshot.SIZE, "physical drive"), number);
    }

    private static PhysicalDriveInfo physicalDrive(RecordBytes s, int number) {
        String what = "physical drive " + number;
        if (s.i32(Layout.PhysicalDriveSnapshot.INFO_STATUS) != 0) {
            throw new RaidException(com.kelvora.raid.ResultCode.PHYSICAL_DRIVE_UNREADABLE, what);
        }
        checkStatus(s, Layout.PhysicalDriveSnapshot.SETTINGS_STATUS, what, " settings");
        checkStatus(s, Layout.PhysicalDriveSnapshot.PATROL_STATUS, what, " media patrol");
        checkStatus(s, Layout.PhysicalDriveSnapshot.LOCATE_STATUS, what, " identify indicator");
        checkStatus(s, Layout.PhysicalDriveSnapshot.BAD_SECTORS_STATUS, what, " bad-sector log");
        checkStatus(s, Layout.PhysicalDriveSnapshot.TRANSFER_SPEED_STATUS, what, " transfer speed");
        RecordBytes d = s.sub(Layout.PhysicalDriveSnapshot.INFO, Layout.PhysicalDriveSnapshot.SETTINGS_STATUS
                - Layout.PhysicalDriveSnapshot.INFO);
        RecordBytes settings = s.sub(Layout.PhysicalDriveSnapshot.SETTINGS,
                Layout.PhysicalDriveSnapshot.PATROL_STATUS - Layout.PhysicalDriveSnapshot.SETTINGS);
        RecordBytes p = s.sub(Layout.PhysicalDriveSnapshot.PATROL,
                Layout.PhysicalDriveSnapshot.LOCATE_STATUS - Layout.PhysicalDriveSnapshot.PATROL);

        int extentCount = Layout.PhysicalDriveInfo.extentCount(d);
        List<ExtentInfo> extents = new ArrayList<>();
        for (int i = 0; i < Math.min(extentCount, Layout.PhysicalDriveInfo.EXTENTS.count()); i++) {
            RecordBytes e = d.sub(Layout.PhysicalDriveInfo.EXTENTS.at(i), Layout.PhysicalDriveInfo.EXTENTS.size());
            int flags = Layout.ExtentEntry.flags(e);
            extents.add(new ExtentInfo(i, Layout.ExtentEntry.number(e), Layout.ExtentEntry.startLba(e),
                    Layout.ExtentEntry.sectors(e) * 512, Layout.ExtentEntry.array(e), extentUse(flags),
                    (flags & Layout.ExtentEntry.FUNCTIONAL) != 0, maintenance(flags),
                    (flags & Layout.ExtentEntry.PFA) != 0));
        }

        RecordBytes log = s.sub(Layout.PhysicalDriveSnapshot.BAD_SECTORS,
                Layout.PhysicalDriveSnapshot.TRANSFER_SPEED_STATUS - Layout.PhysicalDriveSnapshot.BAD_SECTORS);
        // The length covers the header and the entries, taken as signed.
        long entries = ((long) Layout.BadSectorLog.length(log) - Layout.BadSectorLog.ENTRIES.offset())
                / Layout.BadSectorLog.ENTRIES.size();
        List<BadSector> badSectors = new ArrayList<>();
        for (int i = 0; i < Math.min(Math.max(entries, 0), Layout.BadSectorLog.ENTRIES.count()); i++) {
            int at = Layout.BadSectorLog.ENTRIES.at(i);
            badSectors.add(new BadSector(Layout.BadSectorEntry.lbaHigh(log, at) << 32
                    | Layout.BadSectorEntry.lbaLow(log, at), Layout.BadSectorEntry.count(log, at),
                    Layout.BadSectorEntry.status(log, at), Layout.BadSectorEntry.flags(log, at)));
        }

        int patrolState = Layout.PatrolProgress.state(p);
        long start = Layout.PatrolProgress.startTime(p);
        long resume = Layout.PatrolProgress.lastResumeTime(p);
        MediaPatrol patrol = new MediaPatrol(null, patrolState,
                Layout.PatrolProgress.progress(p), (int) start > 10000 ? Instant.ofEpochSecond(start) : null,
                (int) resume > 10000 ? Instant.ofEpochSecond(resume) : null, Layout.PatrolProgress.watermark(p),
                Layout.PatrolProgress.loops(p), Layout.PatrolProgress.errors(p));

        return new PhysicalDriveInfo(number,
                Layout.PhysicalDriveInfo.model(d),
                Layout.PhysicalDriveInfo.firmware(d),
                Layout.PhysicalDriveInfo.serialNumber(d),
                extentCount > 0, Layout.PhysicalDriveInfo.sectors(d) * 512,
                Layout.PhysicalDriveInfo.sectorsPerTrack(d), Layout.PhysicalDriveInfo.heads(d),
                Layout.PhysicalDriveInfo.cylinders(d), Layout.PhysicalDriveInfo.port(d) + 1,
                Layout.PhysicalDriveInfo.targetId(d),
                PhysicalDriveInfo.Feature.of(Layout.PhysicalDriveInfo.smartSupport(d),
                        Layout.PhysicalDriveInfo.smartEnabled(d)),
                Layout.PhysicalDriveInfo.ultraDmaSupport(d),
                Layout.PhysicalDriveInfo.ultraDmaMode(d), Layout.PhysicalDriveInfo.multiwordDmaSupport(d),
                Layout.PhysicalDriveInfo.multiwordDmaMode(d), Layout.PhysicalDriveInfo.pioMode(d),
                PhysicalDriveInfo.Feature.of(Layout.PhysicalDriveInfo.writeCacheSupport(d),
                        Layout.PhysicalDriveInfo.writeCacheEnabled(d)),
                Layout.PhysicalDriveInfo.enclosureId(d),
                Layout.PhysicalDriveInfo.driveType(d) == Layout.PhysicalDriveInfo.SATA_TYPE,
                Layout.PhysicalDriveInfo.carrier(d),
                PhysicalDriveInfo.Feature.of(Layout.PhysicalDriveInfo.transfer3GSupported(d),
                        Layout.PhysicalDriveInfo.transfer3GState(d)),
                PhysicalDriveInfo.Feature.of(Layout.PhysicalSettings.tcqSupported(settings),
                        Layout.PhysicalSettings.tcqEnabled(settings)),
                PhysicalDriveInfo.Feature.of(Layout.PhysicalSettings.ncqSupported(settings),
                        Layout.PhysicalSettings.ncqEnabled(settings)),
                s.i32(Layout.PhysicalDriveSnapshot.TRANSFER_SPEED), patrol,
                s.u8(Layout.PhysicalDriveSnapshot.LOCATE), extents, badSectors);
    }

    private static ExtentUse extentUse(int flags) {
        if ((flags & Layout.ExtentEntry.VALID) == 0) {
            return ExtentUse.INVALID;
        }
        if ((flags & Layout.ExtentEntry.IN_ARRAY) != 0) {
            return ExtentUse.IN_ARRAY;
        }
        if ((flags & Layout.ExtentEntry.SPARE) != 0) {
            return ExtentUse.SPARE;
        }
        if ((flags & Layout.ExtentEntry.DEDICATED_SPARE) != 0) {
            return ExtentUse.DEDICATED_SPARE;
        }
        return (flags & Layout.ExtentEntry.FREE) != 0 ? ExtentUse.FREE : ExtentUse.OTHER;
    }

    private static ExtentMaintenance maintenance(int flags) {
        if ((flags & Layout.ExtentEntry.FAILED) != 0) {
            return ExtentMaintenance.FAILED;
        }
        if ((flags & Layout.ExtentEntry.REBUILDING) != 0) {
            return ExtentMaintenance.REBUILDING;
        }
        if ((flags & Layout.ExtentEntry.SYNCHRONIZING) != 0) {
            return ExtentMaintenance.SYNCHRONIZING;
        }
        if ((flags & Layout.ExtentEntry.INITIALIZING) != 0) {
            return ExtentMaintenance.INITIALIZING;
        }
        return (flags & Layout.ExtentEntry.PATROLLING) != 0 ? ExtentMaintenance.PATROLLING : ExtentMaintenance.NONE;
    }

    // Single records ------------------------------------------------------------
    //
    // Each record the library fills can be decoded on its own: it is placed in
    // a snapshot whose other sections read as successful zero answers.

    private static byte[] embed(int size, int at, byte[] record, int width, String what) {
        if (record == null || record.length < width) {
            throw new RaidException(RaidException.MALFORMED_ANSWER, what);
        }
        byte[] snapshot = new byte[size];
        System.arraycopy(record, 0, snapshot, at, width);
        return snapshot;
    }

    /**
     * Decodes a controller information record (432 bytes) alone; the values
     * of the other records of a controller read (versions, switches, ports,
     * model name) read as zero or empty.
     *
     * @param record the record as the library fills it
     * @return the controller
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static ControllerInfo controllerRecord(byte[] record) {
        return controller(embed(Layout.ControllerSnapshot.SIZE, Layout.ControllerSnapshot.INFO, record,
                Layout.ControllerInfo.SIZE, "controller record"));
    }

    /**
     * Decodes a logical drive information record (264 bytes) alone; the
     * settings read as zero (no write cache, no read-ahead).
     *
     * @param record the record as the library fills it
     * @param number the logical drive number
     * @return the logical drive
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static LogicalDriveInfo logicalDriveRecord(byte[] record, int number) {
        return logicalDrive(embed(Layout.LogicalDriveSnapshot.SIZE, Layout.LogicalDriveSnapshot.INFO, record,
                Layout.LogicalDriveSnapshot.SETTINGS_STATUS - Layout.LogicalDriveSnapshot.INFO,
                "logical drive record"), number);
    }

    /**
     * Decodes a physical drive information record (728 bytes) alone, with
     * its extents; settings, media patrol and bad-sector log read as zero.
     *
     * @param record the record as the library fills it
     * @param number the physical drive number
     * @return the physical drive
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static PhysicalDriveInfo physicalDriveRecord(byte[] record, int number) {
        return physicalDrive(embed(Layout.PhysicalDriveSnapshot.SIZE, Layout.PhysicalDriveSnapshot.INFO, record,
                Layout.PhysicalDriveSnapshot.SETTINGS_STATUS - Layout.PhysicalDriveSnapshot.INFO,
                "physical drive record"), number);
    }

    /**
     * Decodes a bad-sector log record (544 bytes) alone.
     *
     * @param record the record as the library fills it
     * @return the entries its length covers, at most the thirty it holds
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static List<BadSector> badSectorLogRecord(byte[] record) {
        int width = Layout.PhysicalDriveSnapshot.TRANSFER_SPEED_STATUS - Layout.PhysicalDriveSnapshot.BAD_SECTORS;
        byte[] snapshot = embed(Layout.PhysicalDriveSnapshot.SIZE, Layout.PhysicalDriveSnapshot.BAD_SECTORS, record,
                width, "bad-sector log record");
        return physicalDrive(snapshot, 0).badSectors();
    }

    /**
     * Decodes an enclosure's information record (80 bytes) and status record
     * (116 bytes).
     *
     * @param info the information record
     * @param status the status record
     * @param number the enclosure number
     * @return the enclosure
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static EnclosureInfo enclosureRecords(byte[] info, byte[] status, int number) {
        int infoWidth = Layout.EnclosureSnapshot.STATUS_STATUS - Layout.EnclosureSnapshot.INFO;
        byte[] snapshot = embed(Layout.EnclosureSnapshot.SIZE, Layout.EnclosureSnapshot.INFO, info, infoWidth,
                "enclosure record");
        int statusWidth = Layout.EnclosureSnapshot.SIZE - Layout.EnclosureSnapshot.STATUS;
        if (status == null || status.length < statusWidth) {
            throw new RaidException(RaidException.MALFORMED_ANSWER, "enclosure status record");
        }
        System.arraycopy(status, 0, snapshot, Layout.EnclosureSnapshot.STATUS, statusWidth);
        return enclosure(snapshot, number);
    }

    /**
     * Decodes one event record (408 bytes) alone.
     *
     * @param record the record as the library stores it in its log
     * @return the event
     * @throws RaidException {@link RaidException#MALFORMED_ANSWER} for a record too short
     */
    public static Event eventRecord(byte[] record) {
        byte[] snapshot = embed(Layout.EventsSnapshot.SIZE, Layout.EventsSnapshot.BUFFER + Layout.EventLog.HEADER_SIZE,
                record, Layout.EventLog.RECORD_SIZE, "event record");
        snapshot[Layout.EventsSnapshot.COUNT] = 1;
        return events(snapshot).get(0);
    }

    private static ActivityKind activityKind(int status) {
        if ((status & Layout.LogicalDriveInfo.REBUILDING) != 0) {
            return ActivityKind.REBUILD;
        }
        if ((status & Layout.LogicalDriveInfo.REDUNDANCY_CHECK) != 0) {
            return ActivityKind.REDUNDANCY_CHECK;
        }
        if ((status & Layout.LogicalDriveInfo.MIGRATING) != 0) {
            return ActivityKind.MIGRATION;
        }
        if ((status & Layout.LogicalDriveInfo.INITIALIZING) != 0) {
            return ActivityKind.INITIALIZATION;
        }
        return (status & Layout.LogicalDriveInfo.SYNCHRONIZING) != 0 ? ActivityKind.SYNCHRONIZATION
                : ActivityKind.NONE;
    }

    /**
     * The state byte of the progress record the activity section holds, or
     * (with {@code percent}) its progress; 0 (or -1) when it holds none.
     */
    private static int activityField(RecordBytes s, int record, boolean percent) {
        int at = Layout.LogicalDriveSnapshot.ACTIVITY;
        switch (record) {
            case Layout.LogicalDriveSnapshot.REBUILD_RECORD:
                return percent ? Layout.RebuildProgress.percent(s, at) : Layout.RebuildProgress.state(s, at);
            case Layout.LogicalDriveSnapshot.REDUNDANCY_RECORD:
                return percent ? Layout.RedundancyProgress.percent(s, at) : Layout.RedundancyProgress.state(s, at);
            case Layout.LogicalDriveSnapshot.MIGRATION_RECORD:
                return percent ? Layout.MigrationProgress.percent(s, at)
                        : Layout.MigrationProgress.state(s, at);
            case Layout.LogicalDriveSnapshot.INIT_RECORD:
                return percent ? Layout.InitProgress.percent(s, at) : Layout.InitProgress.state(s, at);
            default:
                return percent ? -1 : 0;
        }
    }

    private static void checkStatus(RecordBytes s, int offset, String object, String what) {
        int status = s.i32(offset);
        if (status != 0) {
            throw new RaidException(status, object + what);
        }
    }

    private static void checkStatus(RecordBytes s, int offset, String what) {
        int status = s.i32(offset);
        if (status != 0) {
            throw new RaidException(status, "controller " + what);
        }
    }

    /** Whether the ignore list holds {@code id} before its end (the first 0). */
    private static boolean ignores(RecordBytes s, int id) {
        for (int i = 0; i < Layout.IgnoreEvents.ENTRIES.count(); i++) {
            int entry = Layout.IgnoreEntry.id(s, Layout.ControllerSnapshot.IGNORE_LIST + Layout.IgnoreEvents.ENTRIES.at(i));
            if (entry == 0) {
                return false;
            }
            if (entry == id) {
                return true;
            }
        }
        return false;
    }
}
