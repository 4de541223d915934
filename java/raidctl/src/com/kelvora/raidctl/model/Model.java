package com.kelvora.raidctl.model;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.TreeSet;

import com.kelvora.raid.api.ArrayHealth;
import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.ControllerReading;
import com.kelvora.raid.api.DriveHealth;
import com.kelvora.raid.api.EnclosureInfo;
import com.kelvora.raid.api.Event;
import com.kelvora.raid.api.Health;
import com.kelvora.raid.api.HealthLimits;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.MachineReading;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.ProgressReadings;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSubsystem;
import com.kelvora.raid.api.RaidSystem;
import com.kelvora.raid.api.ReadFailure;

/**
 * What a command read of the machine, read once and then printed as text,
 * as a JSON document or as script records: typed records of the typed API,
 * each part that could not be read kept as its {@link ReadFailure}, and the
 * health the typed API's model judges of it (array and member states,
 * rebuild targets). Nothing here prints or words anything.
 */
public final class Model {
    private Model() {
    }

    /** The machine as read: its subsystems (when they were read), its controllers in index order, its health. */
    public record Machine(List<SubsystemData> subsystems, List<ControllerData> controllers, Health health) {
        /** The controller of this index as read, or null. */
        public ControllerData controller(int index) {
            return controllers.stream().filter(c -> c.index() == index).findFirst().orElse(null);
        }

        /** Whether every part of every controller was read. */
        public boolean complete() {
            return controllers.stream().allMatch(c -> c.failures().isEmpty());
        }
    }

    /**
     * One subsystem: its model name (null with {@code modelCode} when it could
     * not be read), its UI schema file, the indexes of its controllers in
     * index order (empty with {@code listCode} when they could not be listed).
     */
    public record SubsystemData(int number, String model, int modelCode, String uiSchema, List<Integer> controllers,
            int listCode) {
    }

    /** One controller as read, with the health model's judgement of its arrays. */
    public record ControllerData(ControllerReading reading, List<ArrayData> arrays, List<Integer> unreadableDrives) {
        public int index() {
            return reading.index();
        }

        public int subsystem() {
            return reading.subsystem();
        }

        /** The information record, or null when it could not be read. */
        public ControllerInfo info() {
            return reading.info().orElse(null);
        }

        /** The battery as its record reads, also when none is fitted; empty when it could not be read. */
        public Optional<BatteryInfo> batteryRecord() {
            return reading.battery();
        }

        /** The battery when one is fitted. */
        public Optional<BatteryInfo> battery() {
            return reading.battery().filter(BatteryInfo::present);
        }

        public List<PhysicalDriveInfo> drives() {
            return reading.physicalDrives();
        }

        public List<EnclosureInfo> enclosures() {
            return reading.enclosures();
        }

        /** The event log, empty when it could not be read. */
        public List<Event> events() {
            return reading.events().orElse(List.of());
        }

        /** The parts that could not be read. */
        public List<ReadFailure> failures() {
            return reading.failures();
        }

        /** The failure of one part (with its number for a drive or enclosure; -1 for a list), if it failed. */
        public Optional<ReadFailure> failure(ReadFailure.Part part, int number) {
            return reading.failures().stream().filter(f -> f.part() == part && f.number() == number).findFirst();
        }

        /** The numbers of the objects of one kind the controller listed: those read and those not. */
        public List<Integer> numbers(ReadFailure.Part part, List<Integer> read) {
            Set<Integer> all = new TreeSet<>(read);
            reading.failures().stream().filter(f -> f.part() == part).forEach(f -> all.add(f.number()));
            return new ArrayList<>(all);
        }

        /** The drives each logical drive's latest rebuild writes onto, as the log names them. */
        public Map<Integer, List<Integer>> rebuildTargets() {
            return MemberHealth.rebuildTargets(events());
        }
    }

    /** One logical drive with its health as the model judges it (null where it was not judged). */
    public record ArrayData(LogicalDriveInfo info, ArrayHealth health) {
        /** Its members and what each contributes; none when not judged. */
        public List<MemberHealth> members() {
            return health == null ? List.of() : health.members();
        }

        /** The progress of the running operation in percent, or -1 when none runs or it was not read. */
        public int percent() {
            Optional<ProgressReadings> p = info.progress();
            if (p.isEmpty()) {
                return info.activity().progress().orElse(-1);
            }
            switch (info.activity().kind()) {
                case REDUNDANCY_CHECK:
                case SYNCHRONIZATION:
                    return p.get().redundancyCheck();
                case REBUILD:
                    return p.get().rebuild();
                case MIGRATION:
                    return p.get().migration();
                case INITIALIZATION:
                    return p.get().initialization();
                default:
                    return -1;
            }
        }
    }

    /**
     * Reads the whole machine once: its subsystems with their model names,
     * UI schemas and controllers, then every controller, and judges its
     * health.
     *
     * @throws RaidException when the subsystems cannot be listed
     */
    public static Machine readMachine(RaidSystem raid) {
        List<SubsystemData> subsystems = new ArrayList<>();
        List<RaidController> controllers = new ArrayList<>();
        for (RaidSubsystem s : raid.subsystems()) {
            String model = null;
            int modelCode = 0;
            try {
                model = s.modelName();
            } catch (RaidException e) {
                modelCode = e.code();
            }
            List<Integer> indexes = new ArrayList<>();
            int listCode = 0;
            try {
                for (RaidController c : s.controllers()) {
                    indexes.add(c.index());
                    if (controllers.stream().noneMatch(x -> x.index() == c.index())) {
                        controllers.add(c);
                    }
                }
            } catch (RaidException e) {
                listCode = e.code();
            }
            indexes.sort(null);
            subsystems.add(new SubsystemData(s.number(), model, modelCode, s.uiSchema(), indexes, listCode));
        }
        return read(subsystems, controllers);
    }

    /** Reads these controllers once (in index order) and judges their health. */
    public static Machine read(List<RaidController> controllers) {
        return read(List.of(), controllers);
    }

    /** Reads one controller once and judges its health. */
    public static ControllerData read(RaidController c) {
        return read(List.of(c)).controllers().get(0);
    }

    private static Machine read(List<SubsystemData> subsystems, List<RaidController> controllers) {
        List<RaidController> all = new ArrayList<>(controllers);
        all.sort(Comparator.comparingInt(RaidController::index));
        MachineReading reading = MachineReading.read(all);
        Health health = Health.judge(reading, HealthLimits.DEFAULTS);
        List<ControllerData> out = new ArrayList<>();
        for (ControllerReading r : reading.controllers()) {
            List<ArrayData> arrays = new ArrayList<>();
            for (ArrayHealth a : health.arrays()) {
                if (a.controller() == r.index()) {
                    arrays.add(new ArrayData(a.info(), a));
                }
            }
            List<Integer> unreadable = health.drives().stream()
                    .filter(d -> d.controller() == r.index() && d.state() == DriveHealth.State.UNREADABLE)
                    .map(DriveHealth::number).toList();
            out.add(new ControllerData(r, arrays, unreadable));
        }
        return new Machine(subsystems, out, health);
    }
}
