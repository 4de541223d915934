package com.kelvora.raid.api;

import java.util.List;
import java.util.Optional;

/**
 * One logical drive as one read found it.
 *
 * @param number the logical drive number
 * @param name the name
 * @param serialNumber the serial number
 * @param raidLevelCode the library's RAID level code (see {@link #raidLevel()})
 * @param targetRaidMode the library's code of the level a migration leads to
 * @param sectorSizeBytes the sector size in bytes
 * @param stripeSizeKib the stripe size in KiB, as the library gives it
 * @param parityCount the parity count
 * @param subArrayCount the sub-array count
 * @param sizeBytes the size in bytes (unsigned)
 * @param memberSizeBytes the share of the size each member carries, as the
 *        peer read computes it (0 when no member carries data)
 * @param status online, critical or offline
 * @param configured whether the drive is configured
 * @param activity the background operation
 * @param members the member physical drives, in the record's order
 * @param writeCache the write cache mode ({@link WriteCacheMode#AUTO} while the automatic switch is on)
 * @param writeCacheState the write cache mode in effect, {@link WriteCacheMode#AUTO} never
 * @param writeCacheAutoSwitch whether the controller switches the write cache itself
 * @param readAhead whether the drive reads ahead
 * @param progressReadings the progress of each kind of operation, or null when it was not read
 *        ({@link RaidLogicalDrive#info()} does not read it; see {@link #progress()})
 */
public record LogicalDriveInfo(int number, String name, String serialNumber, int raidLevelCode, int targetRaidMode,
        int sectorSizeBytes, int stripeSizeKib, int parityCount, int subArrayCount, long sizeBytes, long memberSizeBytes,
        LogicalDriveStatus status, boolean configured, BackgroundActivity activity, List<Integer> members,
        WriteCacheMode writeCache, WriteCacheMode writeCacheState, boolean writeCacheAutoSwitch, boolean readAhead,
        ProgressReadings progressReadings) {
    /**
     * Keeps the member list immutable.
     *
     * @param number the logical drive number
     * @param name the name
     * @param serialNumber the serial number
     * @param raidLevelCode the library's RAID level code
     * @param targetRaidMode the library's code of the level a migration leads to
     * @param sectorSizeBytes the sector size in bytes
     * @param stripeSizeKib the stripe size in KiB
     * @param parityCount the parity count
     * @param subArrayCount the sub-array count
     * @param sizeBytes the size in bytes
     * @param memberSizeBytes the share of the size each member carries
     * @param status online, critical or offline
     * @param configured whether the drive is configured
     * @param activity the background operation
     * @param members the member physical drives
     * @param writeCache the write cache mode
     * @param writeCacheState the write cache mode in effect
     * @param writeCacheAutoSwitch whether the controller switches the write cache itself
     * @param readAhead whether the drive reads ahead
     * @param progressReadings the progress readings, or null when not read
     */
    public LogicalDriveInfo {
        members = List.copyOf(members);
    }

    /**
     * The progress of each kind of operation, when it was read
     * ({@link RaidLogicalDrive#infoWithProgress()}).
     *
     * @return {@link #progressReadings()}, empty when it is null
     */
    public Optional<ProgressReadings> progress() {
        return Optional.ofNullable(progressReadings);
    }

    /**
     * The RAID level, when the library's code names one.
     *
     * @return the level, or empty for a code no level has
     */
    public Optional<RaidLevel> raidLevel() {
        for (RaidLevel l : RaidLevel.values()) {
            if (l.code() == raidLevelCode) {
                return Optional.of(l);
            }
        }
        return Optional.empty();
    }

    /**
     * The mirror pairs of a RAID 10: member i mirrors member i + n/2 of its
     * n members (an odd last member pairs with none and is left out).
     *
     * @return the pairs of drive numbers, in member order; empty for any other level
     */
    public List<List<Integer>> mirrorPairs() {
        if (raidLevel().orElse(null) != RaidLevel.RAID10) {
            return List.of();
        }
        int half = members.size() / 2;
        List<List<Integer>> pairs = new java.util.ArrayList<>(half);
        for (int i = 0; i < half; i++) {
            pairs.add(List.of(members.get(i), members.get(i + half)));
        }
        return List.copyOf(pairs);
    }
}
