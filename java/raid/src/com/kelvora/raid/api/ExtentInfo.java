package com.kelvora.raid.api;

/**
 * One extent of a physical drive, from the drive's information record.
 *
 * @param position the extent's position on the drive (what extent actions name)
 * @param number the library's extent number
 * @param startLba the first sector
 * @param sizeBytes the size in bytes (unsigned)
 * @param arrayId the array the extent belongs to
 * @param use what the extent is used for
 * @param functional whether the extent works
 * @param maintenance what is being done to it
 * @param predictiveFailure whether the drive predicts a failure of it
 */
public record ExtentInfo(int position, int number, long startLba, long sizeBytes, int arrayId, ExtentUse use,
        boolean functional, ExtentMaintenance maintenance, boolean predictiveFailure) {
}
