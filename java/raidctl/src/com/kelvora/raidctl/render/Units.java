package com.kelvora.raidctl.render;

import java.math.BigDecimal;
import java.math.RoundingMode;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Sizes in human units, the one grammar every command reads them in: a
 * whole or decimal number and a unit, in any letter case.
 * <ul>
 * <li>none or B: bytes; s: 512-byte sectors;</li>
 * <li>kB, MB, GB, TB, PB: powers of 1000, as drive makers count;</li>
 * <li>KiB, MiB, GiB, TiB, PiB: powers of 1024;</li>
 * <li>K, M, G, T, P alone: short for KiB to PiB.</li>
 * </ul>
 * So 100GB is 100 000 000 000 bytes, 100GiB and 100G are 107 374 182 400.
 */
public final class Units {
    private static final String[] DECIMAL = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    private static final Map<String, Long> BYTES_PER_UNIT = Map.ofEntries(
            Map.entry("", 1L), Map.entry("b", 1L), Map.entry("s", 512L),
            Map.entry("kb", 1000L), Map.entry("mb", 1000_000L), Map.entry("gb", 1000_000_000L),
            Map.entry("tb", 1000_000_000_000L), Map.entry("pb", 1000_000_000_000_000L),
            Map.entry("kib", 1L << 10), Map.entry("mib", 1L << 20), Map.entry("gib", 1L << 30),
            Map.entry("tib", 1L << 40), Map.entry("pib", 1L << 50),
            Map.entry("k", 1L << 10), Map.entry("m", 1L << 20), Map.entry("g", 1L << 30),
            Map.entry("t", 1L << 40), Map.entry("p", 1L << 50));
    private static final Pattern SIZE = Pattern.compile("\\s*([0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)\\s*([A-Za-z]*)\\s*");

    /** What a size may be written as, for messages and help texts. */
    public static final String GRAMMAR = "a number and a unit: B (or none), kB, MB, GB, TB (powers of 1000),"
            + " KiB, MiB, GiB, TiB (powers of 1024; K, M, G, T for short) or s (512-byte sectors)";

    private Units() {
    }

    /** An unsigned byte count in decimal units with two decimals, e.g. "500.11 GB". */
    public static String bytes(long unsigned) {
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
     * A size as a byte count, a fraction of a byte rounded up.
     *
     * @throws IllegalArgumentException when the text is not a size or does
     *         not fit in 63 bits
     */
    public static long parseBytes(String text) {
        Matcher m = SIZE.matcher(text);
        Long perUnit = m.matches() ? BYTES_PER_UNIT.get(m.group(2).toLowerCase(Locale.ROOT)) : null;
        if (perUnit == null) {
            throw new IllegalArgumentException("'" + text + "' is not a size: give " + GRAMMAR);
        }
        try {
            return new BigDecimal(m.group(1)).multiply(BigDecimal.valueOf(perUnit))
                    .setScale(0, RoundingMode.UP).longValueExact();
        } catch (ArithmeticException tooLarge) {
            throw new IllegalArgumentException("'" + text + "' is too large");
        }
    }

    /**
     * A size as whole 512-byte sectors, rounded down.
     *
     * @throws IllegalArgumentException when the text is not a size or comes
     *         to less than one sector
     */
    public static long sectors(String text) {
        long sectors = parseBytes(text) / 512;
        if (sectors < 1) {
            throw new IllegalArgumentException("'" + text + "' is less than one 512-byte sector");
        }
        return sectors;
    }

    /**
     * A reading with two decimals, rounded as the C library's "%.2f" rounds
     * the binary value (half to even on the exact value): what the peer
     * attributes answer for volts, degrees and capacities.
     */
    public static String twoDecimals(double value) {
        if (!Double.isFinite(value)) {
            return "0.00";
        }
        return new java.math.BigDecimal(value).setScale(2, java.math.RoundingMode.HALF_EVEN).toPlainString();
    }

    private static final String[] BINARY_UNITS = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

    /** A byte count in binary units with two decimals, e.g. "100.00 GiB". */
    public static String humanSize(String bytes) {
        java.math.BigDecimal value;
        try {
            value = new java.math.BigDecimal(bytes);
        } catch (NumberFormatException notANumber) {
            return bytes;
        }
        java.math.BigDecimal step = java.math.BigDecimal.valueOf(1024);
        int unit = 0;
        while (value.compareTo(step) >= 0 && unit < BINARY_UNITS.length - 1) {
            value = value.divide(step);
            unit++;
        }
        if (unit == 0) {
            return value.toPlainString() + " bytes";
        }
        return value.setScale(2, java.math.RoundingMode.DOWN).toPlainString() + " " + BINARY_UNITS[unit];
    }

    /**
     * A time as event times are shown, in UTC: "2027-01-02 14:05:09Z" (also
     * watch's stamps).
     *
     * @param time the time
     * @return its text
     */
    public static String time(java.time.temporal.TemporalAccessor time) {
        return Time.FORMAT.format(time);
    }

    /**
     * The formatter, made when a time is first shown: building it loads some
     * fifty classes, which a run that shows no time (status) need not.
     */
    private static final class Time {
        static final java.time.format.DateTimeFormatter FORMAT = java.time.format.DateTimeFormatter
                .ofPattern("yyyy-MM-dd HH:mm:ss'Z'", java.util.Locale.ROOT).withZone(java.time.ZoneOffset.UTC);
    }
}
