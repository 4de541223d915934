package com.kelvora.raid.api;

import com.kelvora.raid.Controller;
import com.kelvora.raid.internal.NativeReads;
import com.kelvora.raid.internal.Snapshots;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;

/**
 * One controller. Every read asks the library afresh and answers an
 * immutable snapshot; nothing is cached.
 */
public final class RaidController {
    private final RaidSystem system;
    private final RaidSubsystem subsystem;
    private final int index;

    RaidController(RaidSystem system, RaidSubsystem subsystem, int index) {
        this.system = system;
        this.subsystem = subsystem;
        this.index = index;
    }

    /**
     * The subsystem the controller belongs to.
     *
     * @return the subsystem
     */
    public RaidSubsystem subsystem() {
        return subsystem;
    }

    /**
     * The controller's index in the library's enumeration.
     *
     * @return the index, from 0
     */
    public int index() {
        return index;
    }

    /**
     * Reads the controller: one call into the bridge, which makes the library
     * calls the peer attribute read of every key makes.
     *
     * @return the controller as it is now
     * @throws RaidException code 5 when the controller cannot be read, the
     *         library's status when one of its queries failed
     */
    public ControllerInfo info() {
        return system.call(() -> Snapshots.controller(NativeReads.controllerSnapshot(subsystem.number(), index)));
    }

    /**
     * Reads the battery backup unit.
     *
     * @return the battery, or empty when none is fitted
     * @throws RaidException code 17 when the battery information cannot be read
     */
    public Optional<BatteryInfo> battery() {
        BatteryInfo b = batteryInfo();
        return b.present() ? Optional.of(b) : Optional.empty();
    }

    /**
     * Reads the controller's whole tree in one call: the controller, its
     * battery record, and every logical drive, physical drive (with its
     * extents) and enclosure it lists, with the library calls that
     * {@link #info()}, {@link #batteryInfo()}, the listings and each
     * object's own read make; a logical drive as {@link RaidLogicalDrive#info()}
     * reads it (no progress readings). What could not be read or listed is
     * in {@link ControllerTree#unreadable()}.
     *
     * @return the tree
     * @throws RaidException code 5 when the controller's information record cannot be read
     */
    public ControllerTree tree() {
        return tree(null);
    }

    /** The tree, with what could not be read also added to {@code failures} (when not null) by part. */
    ControllerTree tree(List<ReadFailure> failures) {
        return system.call(() -> Snapshots.tree(NativeReads.tree(subsystem.number(), index), this, failures));
    }

    /**
     * Reads the battery record whether or not a battery is fitted.
     *
     * @return the battery record
     * @throws RaidException code 17 when the battery information cannot be read
     */
    public BatteryInfo batteryInfo() {
        return system.call(() -> Snapshots.battery(NativeReads.battery(index)));
    }

    /**
     * Reads the event log, each event with the time the library recorded
     * it (the peer method {@code getEvents} puts the time of reading instead).
     *
     * @return the events, oldest first
     * @throws RaidException with the library's status when the log cannot be read
     */
    public List<Event> events() {
        return system.call(() -> Snapshots.events(NativeReads.events(index)));
    }

    /**
     * Reads the events of the log after a position: what a reader that has
     * seen the log up to {@code since} has not seen yet, and whether the
     * log (which keeps only its latest records) has dropped events it had
     * not seen.
     *
     * @param since where the reader is, {@link EventPosition#START} for the whole log
     * @return the new events, the position to ask from next time, and whether the log wrapped past {@code since}
     * @throws RaidException with the library's status when the log cannot be read
     */
    public EventBatch events(EventPosition since) {
        return since.next(events());
    }

    /**
     * Reads the enclosures the controller lists.
     *
     * @return the enclosures, in the library's order
     * @throws RaidException with the library's status, or 11 when one cannot be read
     */
    public List<EnclosureInfo> enclosures() {
        return system.call(() -> {
            List<EnclosureInfo> out = new ArrayList<>();
            for (int n : Actions.children(index, "EC", "enclosures of " + this)) {
                out.add(Snapshots.enclosure(NativeReads.enclosure(index, n), n));
            }
            return List.copyOf(out);
        });
    }

    /**
     * The numbers of the enclosures, in the library's order, without
     * reading them: each can then be read on its own with
     * {@link #enclosure(int)}.
     *
     * @return the enclosure numbers
     * @throws RaidException with the library's status when they could not be listed
     */
    public List<Integer> enclosureNumbers() {
        return system.call(() -> List.copyOf(Actions.children(index, "EC", "enclosures of " + this)));
    }

    /**
     * Reads one enclosure, listed or not.
     *
     * @param number the enclosure number, 0 to 255
     * @return the enclosure
     * @throws RaidException code 11 when it cannot be read
     */
    public EnclosureInfo enclosure(int number) {
        int n = Settings.byteValue("the enclosure number", number);
        return system.call(() -> Snapshots.enclosure(NativeReads.enclosure(index, n), n));
    }

    RaidSystem system() {
        return system;
    }

    /**
     * Starts a change of the controller's settings.
     *
     * @return a builder; {@link Settings#apply()} writes it
     */
    public ControllerSettings settings() {
        return new ControllerSettings(this);
    }

    /**
     * The logical drives of the controller.
     *
     * @return the drives, in the library's order
     * @throws RaidException with the library's status when they cannot be listed
     */
    public List<RaidLogicalDrive> logicalDrives() {
        return system.call(() -> {
            List<RaidLogicalDrive> out = new ArrayList<>();
            for (int n : Actions.children(index, "LD", "logical drives of " + this)) {
                out.add(new RaidLogicalDrive(this, n));
            }
            return List.copyOf(out);
        });
    }

    /**
     * The physical drives of the controller.
     *
     * @return the drives, in the library's order
     * @throws RaidException with the library's status when they cannot be listed
     */
    public List<RaidPhysicalDrive> physicalDrives() {
        return system.call(() -> {
            List<RaidPhysicalDrive> out = new ArrayList<>();
            for (int n : Actions.children(index, "PD", "physical drives of " + this)) {
                out.add(new RaidPhysicalDrive(this, n));
            }
            return List.copyOf(out);
        });
    }

    /**
     * A logical drive by number, listed or not.
     *
     * @param number 0 to 255
     * @return the drive
     */
    public RaidLogicalDrive logicalDrive(int number) {
        return new RaidLogicalDrive(this, Settings.byteValue("the logical drive number", number));
    }

    /**
     * A physical drive by number, listed or not.
     *
     * @param number 0 to 255
     * @return the drive
     */
    public RaidPhysicalDrive physicalDrive(int number) {
        return new RaidPhysicalDrive(this, Settings.byteValue("the physical drive number", number));
    }

    /**
     * Creates a disk array with its logical drive. The library answers no
     * number for the new drive: it is the drive the controller lists after
     * the creation and did not list before (the one of the array's name
     * should another process have created one at the same time), found
     * while no other change of this controller runs in this JVM.
     *
     * @param spec the array, checked when it was built
     * @return the new logical drive
     * @throws RaidException with the library's status when it refused (8 when the bridge did);
     *         code {@link RaidException#MALFORMED_ANSWER} when the new drive cannot be told apart
     */
    public RaidLogicalDrive createArray(ArraySpec spec) {
        String what = "creating array \"" + spec.name() + "\" on " + this;
        return system.change(toString(), () -> {
            List<Integer> before = Actions.children(index, "LD", "logical drives of " + this);
            Actions.check(Controller.apiAction(Integer.toUnsignedString(subsystem.number()),
                    Integer.toString(index), spec.action(), spec.parameters()), "Controller.apiAction", what);
            List<Integer> added = new ArrayList<>(Actions.children(index, "LD", "logical drives of " + this));
            added.removeAll(before);
            if (added.size() == 1) {
                return new RaidLogicalDrive(this, added.get(0));
            }
            for (int n : added) {
                RaidLogicalDrive d = new RaidLogicalDrive(this, n);
                if (Snapshots.logicalDrive(NativeReads.logicalDrive(index, n, false), n).name().equals(spec.name())) {
                    return d;
                }
            }
            throw new RaidException(RaidException.MALFORMED_ANSWER, what + ": the controller lists "
                    + added.size() + " new logical drives, none named so");
        });
    }

    /**
     * Two handles are equal when they address one controller: the same
     * index in the same subsystem, whichever session made them.
     */
    @Override
    public boolean equals(Object o) {
        return o instanceof RaidController && ((RaidController) o).index == index
                && ((RaidController) o).subsystem.number() == subsystem.number();
    }

    @Override
    public int hashCode() {
        return 31 * subsystem.number() + index;
    }

    @Override
    public String toString() {
        return "controller " + index;
    }
}
