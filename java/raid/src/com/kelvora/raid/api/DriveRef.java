package com.kelvora.raid.api;

/**
 * A member of an array: a physical drive, or one extent of it.
 *
 * @param drive the physical drive number
 * @param extent the extent position on the drive, or -1 for the drive as a whole
 */
public record DriveRef(int drive, int extent) {
    /**
     * Checks the numbers.
     *
     * @param drive the physical drive number
     * @param extent the extent position on the drive, or -1 for the drive as a whole
     */
    public DriveRef {
        if (drive < 0 || drive > 255 || extent < -1 || extent > 255) {
            throw new IllegalArgumentException("no drive " + drive + (extent >= 0 ? ":" + extent : ""));
        }
    }

    /**
     * A whole drive.
     *
     * @param drive the physical drive number
     * @return the member
     */
    public static DriveRef drive(int drive) {
        return new DriveRef(drive, -1);
    }

    /**
     * One extent of a drive.
     *
     * @param drive the physical drive number
     * @param extent the extent position
     * @return the member
     */
    public static DriveRef extent(int drive, int extent) {
        return new DriveRef(drive, extent);
    }

    Integer extentOrNull() {
        return extent < 0 ? null : extent;
    }
}
