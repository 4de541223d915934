package com.kelvora.raid.api;

import com.kelvora.raid.LogicalDrive;
import java.util.Hashtable;

/** Changes of a logical drive's cache modes and name, applied in one call. */
public final class LogicalDriveSettings extends Settings<LogicalDriveSettings> {
    private final RaidLogicalDrive drive;

    LogicalDriveSettings(RaidLogicalDrive drive) {
        this.drive = drive;
    }

    @Override
    LogicalDriveSettings self() {
        return this;
    }

    @Override
    int write(Hashtable<String, String> table) {
        return LogicalDrive.apiSetAttribute(null, drive.controllerText(),
                drive.numberText(), table);
    }

    @Override
    RaidSystem system() {
        return drive.controller().system();
    }

    @Override
    String method() {
        return "LogicalDrive.apiSetAttribute";
    }

    @Override
    String what() {
        return drive.toString();
    }

    /**
     * Sets the write cache mode; {@link WriteCacheMode#AUTO} also switches
     * the automatic switch on, the other modes switch it off.
     *
     * @param mode the mode
     * @return this builder
     */
    public LogicalDriveSettings withWriteCache(WriteCacheMode mode) {
        return put("driverWriteCache", mode.code());
    }

    /**
     * Switches read-ahead.
     *
     * @param on whether the drive reads ahead
     * @return this builder
     */
    public LogicalDriveSettings withReadAhead(boolean on) {
        return put("readAhead", on);
    }

    /**
     * Renames the drive.
     *
     * @param name the new name: 1 to {@value ArraySpec#MAX_NAME_BYTES} bytes of UTF-8, no NUL
     * @return this builder
     */
    public LogicalDriveSettings withName(String name) {
        if (name.isEmpty() || name.indexOf('\0') >= 0) {
            throw new IllegalArgumentException("a drive name is not empty and holds no NUL");
        }
        ArraySpec.checkName("the drive name", name);
        return putText("driveName", name);
    }
}
