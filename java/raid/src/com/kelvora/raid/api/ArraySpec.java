package com.kelvora.raid.api;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * A new disk array with its logical drive, checked when it is built: a
 * level its members can make, one to sixteen distinct members, and a name
 * that cannot be read as another parameter. With {@link Builder#sizeBytes}
 * the array is carved out of the members' free space; without it, it is
 * built from the extents named.
 */
public final class ArraySpec {
    /**
     * The longest name, in bytes of UTF-8: the logical drive record's name
     * field, which the library keeps (the creation record's field is wider,
     * but a longer name is refused).
     */
    public static final int MAX_NAME_BYTES = 32;
    /** The most members an array takes. */
    public static final int MAX_MEMBERS = 16;

    private final String name;
    private final RaidLevel level;
    private final List<DriveRef> members;
    private final long sizeBytes;
    private final int stripeSizeKib;
    private final WriteCacheMode writeCache;
    private final InitMethod initMethod;
    private final int subArrays;
    private final Integer parityCount;
    private final int sectorSize;
    private final boolean gigabyteBoundary;

    private ArraySpec(Builder b) {
        name = b.name;
        level = b.level;
        members = List.copyOf(b.members);
        sizeBytes = b.sizeBytes;
        stripeSizeKib = b.stripeSizeKib;
        writeCache = b.writeCache;
        initMethod = b.initMethod;
        subArrays = b.subArrays;
        parityCount = b.parityCount;
        sectorSize = b.sectorSize;
        gigabyteBoundary = b.gigabyteBoundary;
    }

    /** Refuses a name longer than the logical drive record holds, naming the limit. */
    static void checkName(String what, String name) {
        if (name != null) {
            int bytes = name.getBytes(java.nio.charset.StandardCharsets.UTF_8).length;
            if (bytes > MAX_NAME_BYTES) {
                throw new IllegalArgumentException(what + " is " + bytes + " bytes long: a logical drive's name holds"
                        + " at most " + MAX_NAME_BYTES + " bytes (UTF-8)");
            }
        }
    }

    /**
     * Starts a specification.
     *
     * @param level the RAID level
     * @param name the array's name: 1 to 32 bytes of UTF-8, no single quote, no control character
     * @return a builder
     */
    public static Builder builder(RaidLevel level, String name) {
        return new Builder(level, name);
    }

    /**
     * The array's name.
     *
     * @return the name
     */
    public String name() {
        return name;
    }

    /**
     * The RAID level.
     *
     * @return the level
     */
    public RaidLevel level() {
        return level;
    }

    /**
     * The members.
     *
     * @return the members, in order
     */
    public List<DriveRef> members() {
        return members;
    }

    /**
     * Whether the array is carved out of free space by size.
     *
     * @return true when a size was given
     */
    public boolean bySize() {
        return sizeBytes >= 0;
    }

    /** The action name of the creation. */
    String action() {
        return bySize() ? "logicalDriveCreateBySize" : "logicalDriveCreateByExtent";
    }

    /** The parameter text of the creation. */
    String parameters() {
        ParameterText p = new ParameterText().number("raidLevel", level.code());
        if (level.hasSubArrays()) {
            p.number("subArrayCount", subArrays);
        }
        if (bySize()) {
            p.number("sectorSize", sectorSize);
        }
        p.number("stripeBlockSize", stripeSizeKib).number("writeCache", writeCache.code())
                .number("gigabyteBoundary", gigabyteBoundary ? 1 : 0).number("initMethod", initMethod.code());
        if (bySize()) {
            p.number("arraySize", sizeBytes);
        }
        if (parityCount != null) {
            p.number("parityCount", parityCount);
        }
        for (DriveRef d : members) {
            p.drive(d.drive(), bySize() ? null : Integer.valueOf(Math.max(d.extent(), 0)));
        }
        return p.text("arrayName", name, MAX_NAME_BYTES).toString();
    }

    /** Collects the parts of an {@link ArraySpec}. */
    public static final class Builder {
        private final RaidLevel level;
        private final String name;
        private final List<DriveRef> members = new ArrayList<>();
        private long sizeBytes = -1;
        private int stripeSizeKib = 64;
        private WriteCacheMode writeCache = WriteCacheMode.WRITE_BACK;
        private InitMethod initMethod = InitMethod.NONE;
        private int subArrays = 2;
        private Integer parityCount;
        private int sectorSize = 512;
        private boolean gigabyteBoundary;

        private Builder(RaidLevel level, String name) {
            if (level == null) {
                throw new IllegalArgumentException("no RAID level given");
            }
            checkName("the array name", name);
            ParameterText.checkText("the array name", name, MAX_NAME_BYTES);
            this.level = level;
            this.name = name;
        }

        /**
         * Adds a member.
         *
         * @param member a whole drive (by size) or an extent (by extent)
         * @return this builder
         */
        public Builder member(DriveRef member) {
            members.add(member);
            return this;
        }

        /**
         * Adds whole drives as members.
         *
         * @param drives the physical drive numbers
         * @return this builder
         */
        public Builder drives(int... drives) {
            for (int d : drives) {
                members.add(DriveRef.drive(d));
            }
            return this;
        }

        /**
         * Carves the array out of free space with this size.
         *
         * @param bytes the size in bytes; 0 takes all the members' common free space
         * @return this builder
         */
        public Builder sizeBytes(long bytes) {
            if (bytes < 0) {
                throw new IllegalArgumentException("the size must not be negative");
            }
            sizeBytes = bytes;
            return this;
        }

        /**
         * Sets the stripe size (default 64).
         *
         * @param kib the stripe size in KiB
         * @return this builder
         */
        public Builder stripeSizeKib(int kib) {
            if (kib <= 0) {
                throw new IllegalArgumentException("the stripe size must be positive");
            }
            stripeSizeKib = kib;
            return this;
        }

        /**
         * Sets the write cache mode (default write-back).
         *
         * @param mode the mode
         * @return this builder
         */
        public Builder writeCache(WriteCacheMode mode) {
            writeCache = java.util.Objects.requireNonNull(mode);
            return this;
        }

        /**
         * Sets the initialisation method (default {@link InitMethod#NONE}).
         *
         * @param method the method
         * @return this builder
         */
        public Builder initMethod(InitMethod method) {
            initMethod = java.util.Objects.requireNonNull(method);
            return this;
        }

        /**
         * Sets the number of sub-arrays of RAID 50 and 60 (default 2).
         *
         * @param n the sub-arrays
         * @return this builder
         */
        public Builder subArrays(int n) {
            subArrays = byteValue("the sub-array count", n);
            return this;
        }

        /**
         * Sets the parity count.
         *
         * @param n the parity count
         * @return this builder
         */
        public Builder parityCount(int n) {
            parityCount = byteValue("the parity count", n);
            return this;
        }

        /**
         * Sets the sector size of an array made by size (default 512).
         *
         * @param bytes the sector size in bytes
         * @return this builder
         */
        public Builder sectorSizeBytes(int bytes) {
            if (bytes <= 0) {
                throw new IllegalArgumentException("the sector size must be positive");
            }
            sectorSize = bytes;
            return this;
        }

        /**
         * Rounds a size down to whole gigabytes.
         *
         * @param on whether to round
         * @return this builder
         */
        public Builder gigabyteBoundary(boolean on) {
            gigabyteBoundary = on;
            return this;
        }

        private static int byteValue(String what, int v) {
            if (v < 0 || v > 255) {
                throw new IllegalArgumentException(what + " must be 0 to 255, not " + v);
            }
            return v;
        }

        /**
         * Checks the specification.
         *
         * @return the specification
         * @throws IllegalArgumentException for members the level cannot be built from,
         *         repeated members, or whole drives and extents mixed wrongly
         */
        public ArraySpec build() {
            int n = members.size();
            if (n == 0 || n > MAX_MEMBERS) {
                throw new IllegalArgumentException("an array takes 1 to " + MAX_MEMBERS + " members, not " + n);
            }
            if (!level.accepts(n, subArrays)) {
                throw new IllegalArgumentException("RAID " + level.userName() + " cannot be built from " + n
                        + " members" + (level.hasSubArrays() ? " in " + subArrays + " sub-arrays" : ""));
            }
            Set<Integer> drives = new HashSet<>();
            for (DriveRef d : members) {
                if (!drives.add(d.drive())) {
                    throw new IllegalArgumentException("drive " + d.drive() + " is named twice");
                }
                if (sizeBytes >= 0 && d.extent() >= 0) {
                    throw new IllegalArgumentException("an array made by size takes whole drives, not extents");
                }
            }
            return new ArraySpec(this);
        }
    }
}
