package com.kelvora.raid.api;

import com.kelvora.raid.PhysicalDrive;
import java.util.Hashtable;

/** Changes of a physical drive's feature switches, applied in one call. */
public final class PhysicalDriveSettings extends Settings<PhysicalDriveSettings> {
    private final RaidPhysicalDrive drive;

    PhysicalDriveSettings(RaidPhysicalDrive drive) {
        this.drive = drive;
    }

    @Override
    PhysicalDriveSettings self() {
        return this;
    }

    @Override
    int write(Hashtable<String, String> table) {
        return PhysicalDrive.apiSetAttribute(null, drive.controllerText(),
                drive.numberText(), table);
    }

    @Override
    RaidSystem system() {
        return drive.controller().system();
    }

    @Override
    String method() {
        return "PhysicalDrive.apiSetAttribute";
    }

    @Override
    String what() {
        return drive.toString();
    }

    /**
     * Switches the drive's write cache.
     *
     * @param on whether it caches writes
     * @return this builder
     */
    public PhysicalDriveSettings withWriteCache(boolean on) {
        return put("writeCacheEnabled", on);
    }

    /**
     * Switches SMART.
     *
     * @param on whether SMART is enabled
     * @return this builder
     */
    public PhysicalDriveSettings withSmart(boolean on) {
        return put("smartEnabled", on);
    }

    /**
     * Switches tagged command queuing.
     *
     * @param on whether it is enabled
     * @return this builder
     */
    public PhysicalDriveSettings withTcq(boolean on) {
        return put("TCQEnabled", on);
    }

    /**
     * Switches native command queuing.
     *
     * @param on whether it is enabled
     * @return this builder
     */
    public PhysicalDriveSettings withNcq(boolean on) {
        return put("NCQEnabled", on);
    }

    /**
     * Switches 3 Gb/s transfer.
     *
     * @param on whether it is enabled
     * @return this builder
     */
    public PhysicalDriveSettings withThreeGigabitTransfer(boolean on) {
        return put("3GTransferEnabled", on);
    }
}
