package com.kelvora.raid.api;

import com.kelvora.raid.Controller;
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
        system.checkOpen();
        return Snapshots.controller(NativeReads.controllerSnapshot(subsystem.number(), index));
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
     * Reads the battery record whether or not a battery is fitted.
     *
     * @return the battery record
     * @throws RaidException code 17 when the battery information cannot be read
     */
    public BatteryInfo batteryInfo() {
        system.checkOpen();
        return Snapshots.battery(NativeReads.battery(index));
    }

    /**
     * Reads the event log, each event with the time the library recorded
     * it (the peer method {@code getEvents} puts the time of reading instead).
     *
     * @return the events, oldest first
     * @throws RaidException with the library's status when the log cannot be read
     */
    public List<Event> events() {
        system.checkOpen();
        return Snapshots.events(NativeReads.events(index));
    }

    /**
     * Reads the enclosures the controller lists.
     *
     * @return the enclosures, in the library's order
     * @throws RaidException with the library's status, or 11 when one cannot be read
     */
    public List<EnclosureInfo> enclosures() {
        system.checkOpen();
        List<EnclosureInfo> out = new ArrayList<>();
        for (int n : Actions.children(index, "EC", "enclosures of " + this)) {
            out.add(Snapshots.enclosure(NativeReads.enclosure(index, n), n));
        }
        return List.copyOf(out);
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
        system.checkOpen();
        return List.copyOf(Actions.children(index, "EC", "enclosures of " + this));
    }

    /**
     * Reads one enclosure, listed or not.
     *
     * @param number the enclosure number, 0 to 255
     * @return the enclosure
     * @throws RaidException code 11 when it cannot be read
     */
    public EnclosureInfo enclosure(int number) {
        system.checkOpen();
        int n = Settings.byteValue("the enclosure number", number);
        return Snapshots.enclosure(NativeReads.enclosure(index, n), n);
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
        system.checkOpen();
        List<RaidLogicalDrive> out = new ArrayList<>();
        for (int n : Actions.children(index, "LD", "logical drives of " + this)) {
            out.add(new RaidLogicalDrive(this, n));
        }
        return List.copyOf(out);
    }

    /**
     * The physical drives of the controller.
     *
     * @return the drives, in the library's order
     * @throws RaidException with the library's status when they cannot be listed
     */
    public List<RaidPhysicalDrive> physicalDrives() {
        system.checkOpen();
        List<RaidPhysicalDrive> out = new ArrayList<>();
        for (int n : Actions.children(index, "PD", "physical drives of " + this)) {
            out.add(new RaidPhysicalDrive(this, n));
        }
        return List.copyOf(out);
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
     * Creates a disk array with its logical drive.
     *
     * @param spec the array, checked when it was built
     * @throws RaidException with the library's status when it refused (8 when the bridge did)
     */
    public void createArray(ArraySpec spec) {
        system.checkOpen();
        Actions.check(Controller.apiAction(Integer.toUnsignedString(subsystem.number()), Integer.toString(index),
                spec.action(), spec.parameters()), "creating array \"" + spec.name() + "\" on " + this);
    }

    @Override
    public String toString() {
        return "controller " + index;
    }
}
