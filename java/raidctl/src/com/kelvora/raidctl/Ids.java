package com.kelvora.raidctl;

import com.kelvora.raidctl.model.Documents;
import java.util.Arrays;
import java.util.Locale;
import java.util.function.IntFunction;

import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.Severity;
import com.kelvora.raid.api.WriteCacheMode;

import picocli.CommandLine;
import picocli.CommandLine.TypeConversionException;

/**
 * The objects and values a command names, as types: the options and
 * arguments that name a controller, a logical drive, a physical drive or an
 * extent are read as one of these (a decimal number, leading zeros allowed:
 * "002" is 2), and so are severities, cache modes and RAID levels; anything
 * else is a usage error saying what was expected. The completion offers the
 * same values ({@link Candidates}).
 */
final class Ids {
    private Ids() {
    }

    /** A controller index, as 'raidctl show' lists it. */
    record Controller(int index) {
        @Override
        public String toString() {
            return Integer.toString(index);
        }
    }

    /** A logical drive number, as 'raidctl ld list' lists it. */
    record LogicalDrive(int number) {
        @Override
        public String toString() {
            return Integer.toString(number);
        }
    }

    /** A physical drive number, as 'raidctl drives' lists it. */
    record PhysicalDrive(int number) {
        @Override
        public String toString() {
            return Integer.toString(number);
        }
    }

    /** An extent's position on its drive, as 'raidctl drives' lists it. */
    record Extent(int position) {
        @Override
        public String toString() {
            return Integer.toString(position);
        }
    }

    /** A controller index as typed. */
    static Controller controller(String text) {
        return number(text, "a controller index", Controller::new);
    }

    /** A logical drive number as typed. */
    static LogicalDrive logicalDrive(String text) {
        return number(text, "a logical drive number", LogicalDrive::new);
    }

    /** A physical drive number as typed. */
    static PhysicalDrive physicalDrive(String text) {
        return number(text, "a physical drive number", PhysicalDrive::new);
    }

    /** An extent position as typed. */
    static Extent extent(String text) {
        return number(text, "an extent position", Extent::new);
    }

    private static <T> T number(String text, String what, IntFunction<T> make) {
        String digits = text == null ? "" : text.trim();
        if (!digits.isEmpty() && digits.length() <= 9 && digits.chars().allMatch(c -> c >= '0' && c <= '9')) {
            return make.apply(Integer.parseInt(digits));
        }
        throw new TypeConversionException("'" + text + "' is not " + what);
    }

    /** A severity as events take it: information, warning or error. */
    static Severity severity(String text) {
        for (Severity s : Severity.values()) {
            if (Documents.word(s).equals(text.trim().toLowerCase(Locale.ROOT))) {
                return s;
            }
        }
        throw new TypeConversionException("'" + text + "' is not a severity: give information, warning or error");
    }

    /** A write cache mode as users name it: off, write-through, write-back or auto. */
    static WriteCacheMode cacheMode(String text) {
        try {
            return WriteCacheMode.ofUserName(text);
        } catch (IllegalArgumentException unknown) {
            throw new TypeConversionException("must be off, write-through, write-back or auto, not " + text);
        }
    }

    /** A RAID level as users name it: 0, 1, 5, 6, 10, 50 or 60. */
    static RaidLevel level(String text) {
        try {
            return RaidLevel.ofUserName(text.trim());
        } catch (IllegalArgumentException unknown) {
            throw new TypeConversionException("unknown RAID level " + text + " (levels: "
                    + String.join(", ", Arrays.stream(RaidLevel.values()).map(RaidLevel::userName).toList()) + ")");
        }
    }

    /** Reads every option and argument of these types, in {@code cli} and every command below it. */
    static void register(CommandLine cli) {
        cli.registerConverter(Controller.class, Ids::controller);
        cli.registerConverter(LogicalDrive.class, Ids::logicalDrive);
        cli.registerConverter(PhysicalDrive.class, Ids::physicalDrive);
        cli.registerConverter(Extent.class, Ids::extent);
        cli.registerConverter(Severity.class, Ids::severity);
        cli.registerConverter(WriteCacheMode.class, Ids::cacheMode);
        cli.registerConverter(RaidLevel.class, Ids::level);
    }
}
