package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.List;

import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * How every command names the objects it acts on: {@code -c/--controller},
 * {@code -d/--logical-drive}, {@code -p/--physical-drive} and
 * {@code -e/--extent}, each read as its type ({@link Ids}). Every command
 * also takes them as positional arguments (CONTROLLER DRIVE EXTENT, in this
 * order): a positional fills the first of these the options left out, so
 * {@code patrol start 0 5}, {@code patrol start -c 0 -p 5} and
 * {@code patrol start -c 0 5} are the same, and so are {@code ld show 0 1}
 * and {@code ld show -c 0 -d 1}.
 */
final class Targets {
    private Targets() {
    }

    /** One object named twice, differently, or not at all. */
    private static ParameterException refuse(CommandSpec spec, String message) {
        return new ParameterException(spec.commandLine(), message);
    }

    /** The one value given as a positional argument or as its option (the same twice is once); null for none. */
    static <T> T either(CommandSpec spec, String what, T positional, T option) {
        if (positional != null && option != null && !positional.equals(option)) {
            throw refuse(spec, "two different " + what + "s named: " + positional + " and " + option);
        }
        return positional != null ? positional : option;
    }

    /**
     * The slots of a command that names one object, in positional order:
     * the controller, then a drive (logical or physical), then an extent.
     * Each is given by its option or, where the option is left out, by the
     * next positional argument; every command reads its objects this way.
     */
    abstract static class Slots {
        @Spec(Spec.Target.MIXEE)
        CommandSpec mixee;

        @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
                description = "Controller index, as 'raidctl show' lists it.")
        Ids.Controller controllerOption;

        /** The positional arguments given. */
        abstract List<String> positional();

        /** The options' values, in positional order; null where an option was not given. */
        abstract Object[] options();

        /** The option names of the slots, in positional order. */
        abstract String[] names();

        /** What each slot names, in positional order ("controller", "physical drive", ...). */
        abstract String[] kinds();

        /** The slot's value as its type reads a positional argument. */
        abstract Object read(int slot, String text);

        /** The value of slot {@code slot}: its option, else the next positional; null when neither was given. */
        Object slot(int slot) {
            Object[] options = options();
            List<String> rest = new ArrayList<>(positional());
            Object value = null;
            for (int i = 0; i < options.length; i++) {
                Object v = options[i];
                if (v == null && !rest.isEmpty()) {
                    String text = rest.remove(0);
                    try {
                        v = read(i, text);
                    } catch (picocli.CommandLine.TypeConversionException bad) {
                        throw refuse(mixee, bad.getMessage());
                    }
                }
                if (i == slot) {
                    value = v;
                }
            }
            if (!rest.isEmpty()) {
                throw refuse(mixee, "too many objects named: " + String.join(" ", rest)
                        + " (name each once, with " + String.join(", ", names()) + ")");
            }
            return value;
        }

        /** The value of slot {@code slot}; a usage error when it was not given. */
        Object required(int slot) {
            Object value = slot(slot);
            if (value == null) {
                throw refuse(mixee, "name the " + kinds()[slot] + " with " + names()[slot]);
            }
            return value;
        }

        /** The controller named; a usage error when none is. */
        int controller() {
            return ((Ids.Controller) required(0)).index();
        }

        /** The controller named, or null. */
        Ids.Controller controllerOrNull() {
            return (Ids.Controller) slot(0);
        }
    }

    /** A controller and one of its logical drives: {@code -c C -d LD}, or {@code C LD}. */
    abstract static class LogicalDriveSlots extends Slots {
        @Option(names = {"-d", "--logical-drive"}, paramLabel = "NUMBER",
                description = "Logical drive number, as 'raidctl ld list' lists it.")
        Ids.LogicalDrive driveOption;

        @Override
        Object[] options() {
            return new Object[] {controllerOption, driveOption};
        }

        @Override
        String[] names() {
            return new String[] {"-c/--controller", "-d/--logical-drive"};
        }

        @Override
        String[] kinds() {
            return new String[] {"controller", "logical drive"};
        }

        @Override
        Object read(int slot, String text) {
            return slot == 0 ? Ids.controller(text) : Ids.logicalDrive(text);
        }

        /** The logical drive named; a usage error when none is. */
        int drive() {
            return ((Ids.LogicalDrive) required(1)).number();
        }
    }

    /** A logical drive of a command that names nothing else. */
    static class LogicalDrive extends LogicalDriveSlots {
        @Parameters(index = "0..1", arity = "0..2", paramLabel = "CONTROLLER LOGICAL_DRIVE",
                description = "The same as -c and -d, in this order (where they are left out).")
        List<String> positional = new ArrayList<>();

        @Override
        List<String> positional() {
            return positional;
        }
    }

    /** A controller and one of its physical drives: {@code -c C -p D}, or {@code C D}. */
    static class PhysicalDrive extends Slots {
        @Option(names = {"-p", "--physical-drive"}, paramLabel = "NUMBER",
                description = "Physical drive number, as 'raidctl drives' lists it.")
        Ids.PhysicalDrive driveOption;

        @Parameters(arity = "0..2", paramLabel = "CONTROLLER DRIVE",
                description = "The same as -c and -p, in this order (where they are left out).")
        List<String> positional = new ArrayList<>();

        @Override
        List<String> positional() {
            return positional;
        }

        @Override
        Object[] options() {
            return new Object[] {controllerOption, driveOption};
        }

        @Override
        String[] names() {
            return new String[] {"-c/--controller", "-p/--physical-drive"};
        }

        @Override
        String[] kinds() {
            return new String[] {"controller", "physical drive"};
        }

        @Override
        Object read(int slot, String text) {
            return slot == 0 ? Ids.controller(text) : Ids.physicalDrive(text);
        }

        /** The physical drive named; a usage error when none is. */
        int drive() {
            return ((Ids.PhysicalDrive) required(1)).number();
        }

        /** The physical drive named, or null. */
        Ids.PhysicalDrive driveOrNull() {
            return (Ids.PhysicalDrive) slot(1);
        }
    }

    /** An extent of a physical drive: {@code -c C -p D -e E}, or {@code C D E}. */
    static class Extent extends Slots {
        @Option(names = {"-p", "--physical-drive"}, paramLabel = "NUMBER",
                description = "Physical drive number, as 'raidctl drives' lists it.")
        Ids.PhysicalDrive driveOption;

        @Option(names = {"-e", "--extent"}, paramLabel = "POSITION",
                description = "Extent position, as 'raidctl drives' lists it.")
        Ids.Extent extentOption;

        @Parameters(arity = "0..3", paramLabel = "CONTROLLER DRIVE EXTENT",
                description = "The same as -c, -p and -e, in this order (where they are left out).")
        List<String> positional = new ArrayList<>();

        @Override
        List<String> positional() {
            return positional;
        }

        @Override
        Object[] options() {
            return new Object[] {controllerOption, driveOption, extentOption};
        }

        @Override
        String[] names() {
            return new String[] {"-c/--controller", "-p/--physical-drive", "-e/--extent"};
        }

        @Override
        String[] kinds() {
            return new String[] {"controller", "physical drive", "extent"};
        }

        @Override
        Object read(int slot, String text) {
            return slot == 0 ? Ids.controller(text) : slot == 1 ? Ids.physicalDrive(text) : Ids.extent(text);
        }

        /** The physical drive named; a usage error when none is. */
        int drive() {
            return ((Ids.PhysicalDrive) required(1)).number();
        }

        /** The extent named; a usage error when none is. */
        int extent() {
            return ((Ids.Extent) required(2)).position();
        }
    }

    /**
     * Controllers named as {@code -c C} (repeatable) or as positional
     * arguments, for the commands that read several; none means all.
     */
    static class Controllers {
        @Spec(Spec.Target.MIXEE)
        CommandSpec mixee;

        @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
                description = "Only this controller (repeatable; the same as naming it as an argument).")
        List<Ids.Controller> options = new ArrayList<>();

        // Read by named(): a list of a type picocli cannot read would take a wrong word for an unknown argument.
        @Parameters(arity = "0..*", paramLabel = "CONTROLLER",
                description = "Controller index, as 'raidctl show' lists it; all controllers when none is named.")
        List<String> positional = new ArrayList<>();

        /** The controllers named, arguments first, each once. */
        List<Integer> named() {
            List<Integer> all = new ArrayList<>();
            for (String text : positional) {
                int c;
                try {
                    c = Ids.controller(text).index();
                } catch (picocli.CommandLine.TypeConversionException bad) {
                    throw refuse(mixee, bad.getMessage());
                }
                if (!all.contains(c)) {
                    all.add(c);
                }
            }
            for (Ids.Controller c : options) {
                if (!all.contains(c.index())) {
                    all.add(c.index());
                }
            }
            return all;
        }
    }
}
