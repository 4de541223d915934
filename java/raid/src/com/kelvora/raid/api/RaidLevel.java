package com.kelvora.raid.api;

/**
 * The RAID levels: as users name them, as the library numbers them, and how
 * many members each takes and carries data on.
 */
public enum RaidLevel {
    /** Striping without redundancy. */
    RAID0("0", 0, 1),
    /** Mirroring of two drives. */
    RAID1("1", 1, 2),
    /** Striping with one parity block per stripe. */
    RAID5("5", 5, 3),
    /** Striping with two parity blocks per stripe. */
    RAID6("6", 6, 4),
    /** Striped mirrors. */
    RAID10("10", 16, 4),
    /** RAID 5 sub-arrays striped together. */
    RAID50("50", 80, 6),
    /** RAID 6 sub-arrays striped together. */
    RAID60("60", 96, 8);

    private final String userName;
    private final int code;
    private final int fewestMembers;

    RaidLevel(String userName, int code, int fewestMembers) {
        this.userName = userName;
        this.code = code;
        this.fewestMembers = fewestMembers;
    }

    /**
     * The level as users write it: "0", "1", "5", "6", "10", "50", "60".
     *
     * @return the user's name
     */
    public String userName() {
        return userName;
    }

    /**
     * The library's number for the level (16, 80 and 96 for RAID 10, 50 and 60).
     *
     * @return the code
     */
    public int code() {
        return code;
    }

    /**
     * The fewest members an array of this level takes.
     *
     * @return the number of drives
     */
    public int fewestMembers() {
        return fewestMembers;
    }

    /**
     * How many members may fail, in the worst case, before the array's data
     * is lost: 0 for RAID 0, 2 for RAID 6 and 60, 1 for the others.
     *
     * @return the failures the level survives
     */
    public int redundancy() {
        switch (this) {
            case RAID0:
                return 0;
            case RAID6:
            case RAID60:
                return 2;
            default:
                return 1;
        }
    }

    /**
     * Whether the level is built from sub-arrays (RAID 50 and 60).
     *
     * @return true for RAID 50 and 60
     */
    public boolean hasSubArrays() {
        return this == RAID50 || this == RAID60;
    }

    /**
     * The members that carry data in an array of {@code members} drives.
     *
     * @param members the array's members
     * @param subArrays the number of sub-arrays (RAID 50 and 60; ignored otherwise)
     * @return the data members
     */
    public int dataMembers(int members, int subArrays) {
        switch (this) {
            case RAID0:
                return members;
            case RAID1:
            case RAID10:
                return members / 2;
            case RAID5:
                return members - 1;
            case RAID6:
                return members - 2;
            case RAID50:
                return members - subArrays;
            default:
                return members - 2 * subArrays;
        }
    }

    /**
     * Whether {@code members} drives in {@code subArrays} sub-arrays make an
     * array of this level.
     *
     * @param members the number of drives
     * @param subArrays the sub-arrays (RAID 50 and 60; ignored otherwise)
     * @return true when the level can be built so
     */
    public boolean accepts(int members, int subArrays) {
        if (members < fewestMembers || (this == RAID1 && members != 2) || (this == RAID10 && members % 2 != 0)) {
            return false;
        }
        return !hasSubArrays()
                || subArrays >= 2 && members % subArrays == 0 && members / subArrays >= fewestMembers / 2;
    }

    /**
     * The level of a library code.
     *
     * @param code the library's number
     * @return the level
     * @throws IllegalArgumentException for a code that names no level
     */
    public static RaidLevel ofCode(int code) {
        for (RaidLevel l : values()) {
            if (l.code == code) {
                return l;
            }
        }
        throw new IllegalArgumentException("no RAID level has the library code " + code);
    }

    /**
     * The level a user names ("0" to "60", with or without a leading "RAID").
     *
     * @param name the user's name
     * @return the level
     * @throws IllegalArgumentException for a name that is no level
     */
    public static RaidLevel ofUserName(String name) {
        String n = name.trim();
        if (n.regionMatches(true, 0, "RAID", 0, 4)) {
            n = n.substring(4).trim();
        }
        for (RaidLevel l : values()) {
            if (l.userName.equals(n)) {
                return l;
            }
        }
        throw new IllegalArgumentException("no RAID level " + name);
    }
}
