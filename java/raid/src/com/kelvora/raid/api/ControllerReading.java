package com.kelvora.raid.api;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Optional;
import java.util.function.Supplier;

/**
 * Everything one read of a controller found, with what it could not read:
 * the input of the health judgement. A part that could not be read is
 * absent here and listed in {@link #failures()}; nothing is guessed.
 *
 * @param index the controller's index
 * @param subsystem the number of its subsystem
 * @param controllerInfo the controller's information, null when it could not be read (see {@link #info()})
 * @param batteryInfo the battery record (fitted or not), null when it could not be read (see {@link #battery()})
 * @param logicalDrives the logical drives read, by number
 * @param physicalDriveNumbers the physical drives the controller lists, read or not, by number
 * @param physicalDrives the physical drives read, by number
 * @param enclosures the enclosures read, by number
 * @param eventLog the event log, oldest first, null when it could not be read (see {@link #events()})
 * @param failures what could not be read
 */
public record ControllerReading(int index, int subsystem, ControllerInfo controllerInfo,
        BatteryInfo batteryInfo, List<LogicalDriveInfo> logicalDrives, List<Integer> physicalDriveNumbers,
        List<PhysicalDriveInfo> physicalDrives, List<EnclosureInfo> enclosures, List<Event> eventLog,
        List<ReadFailure> failures) {
    /**
     * Keeps the lists immutable.
     *
     * @param index the controller's index
     * @param subsystem the number of its subsystem
     * @param controllerInfo the controller's information, or null (see {@link #info()})
     * @param batteryInfo the battery record, or null (see {@link #battery()})
     * @param logicalDrives the logical drives read
     * @param physicalDriveNumbers the physical drives listed
     * @param physicalDrives the physical drives read
     * @param enclosures the enclosures read
     * @param eventLog the event log, or null (see {@link #events()})
     * @param failures what could not be read
     */
    public ControllerReading {
        logicalDrives = List.copyOf(logicalDrives);
        physicalDriveNumbers = List.copyOf(physicalDriveNumbers);
        physicalDrives = List.copyOf(physicalDrives);
        enclosures = List.copyOf(enclosures);
        eventLog = eventLog == null ? null : List.copyOf(eventLog);
        failures = List.copyOf(failures);
    }

    /**
     * Reads a controller: its whole tree in one read
     * ({@link RaidController#tree()}), then its event log; a part that
     * fails is recorded, the rest is still read. When the controller's own
     * information cannot be read, the parts that may still answer (its
     * battery, its event log) are read one by one.
     *
     * @param c the controller
     * @return what was read
     */
    public static ControllerReading read(RaidController c) {
        List<ReadFailure> failures = new ArrayList<>();
        ControllerTree tree;
        try {
            tree = c.tree(failures);
        } catch (RaidException e) {
            return readPartByPart(c);
        }
        List<Integer> listed = new ArrayList<>();
        for (PhysicalDriveInfo d : tree.physicalDrives()) {
            listed.add(d.number());
        }
        for (ReadFailure f : failures) {
            if (f.part() == ReadFailure.Part.PHYSICAL_DRIVE) {
                listed.add(f.number());
            }
        }
        Optional<List<Event>> events = attempt(failures, ReadFailure.Part.EVENTS, -1, c::events);
        // Failures in the order a read part by part meets them.
        failures.sort(Comparator.comparingInt(f -> READ_ORDER.indexOf(f.part())));
        return sorted(c, tree.info(), tree.battery(), new ArrayList<>(tree.logicalDrives()), listed,
                new ArrayList<>(tree.physicalDrives()), new ArrayList<>(tree.enclosures()), events, failures);
    }

    /** The parts in the order a controller read part by part reads them. */
    private static final List<ReadFailure.Part> READ_ORDER = List.of(ReadFailure.Part.CONTROLLER,
            ReadFailure.Part.BATTERY, ReadFailure.Part.PHYSICAL_DRIVE_LIST, ReadFailure.Part.PHYSICAL_DRIVE,
            ReadFailure.Part.LOGICAL_DRIVE_LIST, ReadFailure.Part.LOGICAL_DRIVE, ReadFailure.Part.ENCLOSURE_LIST,
            ReadFailure.Part.ENCLOSURE, ReadFailure.Part.EVENTS);

    /** Reads a controller part by part, each part a read of its own. */
    static ControllerReading readPartByPart(RaidController c) {
        List<ReadFailure> failures = new ArrayList<>();
        Optional<ControllerInfo> info = attempt(failures, ReadFailure.Part.CONTROLLER, -1, c::info);
        Optional<BatteryInfo> battery = attempt(failures, ReadFailure.Part.BATTERY, -1, c::batteryInfo);
        List<PhysicalDriveInfo> drives = new ArrayList<>();
        List<Integer> listed = new ArrayList<>();
        for (RaidPhysicalDrive d : attempt(failures, ReadFailure.Part.PHYSICAL_DRIVE_LIST, -1, c::physicalDrives)
                .orElse(List.of())) {
            listed.add(d.number());
            attempt(failures, ReadFailure.Part.PHYSICAL_DRIVE, d.number(), d::info).ifPresent(drives::add);
        }
        List<LogicalDriveInfo> arrays = new ArrayList<>();
        for (RaidLogicalDrive d : attempt(failures, ReadFailure.Part.LOGICAL_DRIVE_LIST, -1, c::logicalDrives)
                .orElse(List.of())) {
            attempt(failures, ReadFailure.Part.LOGICAL_DRIVE, d.number(), d::info).ifPresent(arrays::add);
        }
        List<EnclosureInfo> enclosures = new ArrayList<>();
        for (int n : attempt(failures, ReadFailure.Part.ENCLOSURE_LIST, -1, c::enclosureNumbers).orElse(List.of())) {
            attempt(failures, ReadFailure.Part.ENCLOSURE, n, () -> c.enclosure(n)).ifPresent(enclosures::add);
        }
        Optional<List<Event>> events = attempt(failures, ReadFailure.Part.EVENTS, -1, c::events);
        return sorted(c, info.orElse(null), battery.orElse(null), arrays, listed, drives, enclosures, events,
                failures);
    }

    private static ControllerReading sorted(RaidController c, ControllerInfo info, BatteryInfo battery,
            List<LogicalDriveInfo> arrays, List<Integer> listed, List<PhysicalDriveInfo> drives,
            List<EnclosureInfo> enclosures, Optional<List<Event>> events, List<ReadFailure> failures) {
        listed.sort(null);
        drives.sort(Comparator.comparingInt(PhysicalDriveInfo::number));
        arrays.sort(Comparator.comparingInt(LogicalDriveInfo::number));
        enclosures.sort(Comparator.comparingInt(EnclosureInfo::number));
        return new ControllerReading(c.index(), c.subsystem().number(), info, battery, arrays, listed, drives,
                enclosures, events.orElse(null), failures);
    }

    private static <T> Optional<T> attempt(List<ReadFailure> failures, ReadFailure.Part part, int number,
            Supplier<T> read) {
        try {
            return Optional.of(read.get());
        } catch (RaidException e) {
            failures.add(new ReadFailure(part, number, e.code(), e.getMessage()));
            return Optional.empty();
        }
    }

    /**
     * A physical drive as read.
     *
     * @param number the drive number
     * @return the drive, empty when it was not read
     */
    public Optional<PhysicalDriveInfo> physicalDrive(int number) {
        return physicalDrives.stream().filter(d -> d.number() == number).findFirst();
    }

    /**
     * Whether the read of a physical drive failed.
     *
     * @param number the drive number
     * @return true when the drive is listed but could not be read, or the list itself could not be read
     */
    public boolean physicalDriveUnreadable(int number) {
        return failures.stream().anyMatch(f -> f.part() == ReadFailure.Part.PHYSICAL_DRIVE_LIST
                || (f.part() == ReadFailure.Part.PHYSICAL_DRIVE && f.number() == number));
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

    /**
     * {@link #eventLog()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<List<Event>> events() {
        return Optional.ofNullable(eventLog);
    }
}
