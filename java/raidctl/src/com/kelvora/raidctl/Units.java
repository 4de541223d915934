package com.kelvora.raidctl;

import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** Sizes in human units: decimal (kB, MB, ...) as drive makers count them, or binary (KiB, MiB, ...). */
final class Units {
    private static final String[] DECIMAL = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    private static final Map<String, Long> BYTES_PER_UNIT = Map.ofEntries(
            Map.entry("b", 1L), Map.entry("kb", 1000L), Map.entry("mb", 1000_000L),
            Map.entry("gb", 1000_000_000L), Map.entry("tb", 1000_000_000_000L),
            Map.entry("kib", 1L << 10), Map.entry("mib", 1L << 20), Map.entry("gib", 1L << 30),
            Map.entry("tib", 1L << 40), Map.entry("s", 512L));
    private static final Pattern SIZE = Pattern.compile("\\s*([0-9]+)\\s*([A-Za-z]+)\\s*");

    private Units() {
    }

    /** An unsigned byte count in decimal units with two decimals, e.g. "500.11 GB". */
    static String bytes(long unsigned) {
        if (Long.compareUnsigned(unsigned, 1000) < 0) {
            return unsigned + " B";
        }
        double value = unsigned >= 0 ? unsigned : (unsigned >>> 1) * 2.0 + (unsigned & 1);
        int unit = 0;
        while (value >= 999.995 && unit < DECIMAL.length - 1) {
            value /= 1000;
            unit++;
        }
        return String.format(Locale.ROOT, "%.2f %s", value, DECIMAL[unit]);
    }

    /**
     * A size with its unit ("s" for 512-byte sectors, B, kB, MB, GB, TB, KiB,
     * MiB, GiB or TiB, in any letter case) as whole 512-byte sectors, rounded
     * down.
     *
     * @throws IllegalArgumentException when the text is not such a size or
     *         comes to less than one sector
     */
    static long sectors(String text) {
        Matcher m = SIZE.matcher(text);
        Long perUnit = m.matches() ? BYTES_PER_UNIT.get(m.group(2).toLowerCase(Locale.ROOT)) : null;
        if (perUnit == null) {
            throw new IllegalArgumentException("'" + text + "' is not a size: give a number and a unit"
                    + " (s for 512-byte sectors, B, kB, MB, GB, TB, KiB, MiB, GiB or TiB)");
        }
        long sectors;
        try {
            long count = Long.parseLong(m.group(1));
            sectors = perUnit == 512L ? count : Math.multiplyExact(count, perUnit) / 512;
        } catch (ArithmeticException | NumberFormatException tooLarge) {
            throw new IllegalArgumentException("'" + text + "' is too large");
        }
        if (sectors < 1) {
            throw new IllegalArgumentException("'" + text + "' is less than one 512-byte sector");
        }
        return sectors;
    }
}
