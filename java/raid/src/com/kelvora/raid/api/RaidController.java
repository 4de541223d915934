package com.kelvora.raid.api;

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
        return Snapshots.controller(NativeReads.controller(subsystem.number(), index));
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

    @Override
    public String toString() {
        return "controller " + index;
    }
}
