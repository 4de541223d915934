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
 * {@code -e/--extent}. The commands that took their objects as positional
 * arguments still do (CONTROLLER DRIVE EXTENT, in this order): a positional
 * fills the first of these the options left out, so {@code patrol start 0 5},
 * {@code patrol start -c 0 -p 5} and {@code patrol start -c 0 5} are the
 * same.
 */
final class Targets {
    private Targets() {
    }

    /** One object named twice, differently, or not at all. */
    private static ParameterException refuse(CommandSpec spec, String message) {
        return new ParameterException(spec.commandLine(), message);
    }

    /** The one value given as a positional argument or as its option (the same twice is once); null for none. */
    static String either(CommandSpec spec, String what, String positional, String option) {
        if (positional != null && option != null && !Ids.show(positional.trim()).equals(Ids.show(option.trim()))) {
            throw refuse(spec, "two different " + what + "s named: " + positional + " and " + option);
        }
        return positional != null ? positional : option;
    }

    /** The slots a physical drive or extent command fills, in positional order. */
    abstract static class Slots {
        @Spec(Spec.Target.MIXEE)
        CommandSpec mixee;

        @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
                description = "Controller index, as 'raidctl show' lists it.")
        String controllerOption;

        @Option(names = {"-p", "--physical-drive"}, paramLabel = "NUMBER",
                description = "Physical drive number, as 'raidctl drives' lists it.")
        String driveOption;

        /** The positional arguments given. */
        abstract List<String> positional();

        /** The options' values, in positional order; null where an option was not given. */
        abstract String[] options();

        /** The option names of the slots, in positional order. */
        abstract String[] names();

        /** The value of slot {@code slot}: its option, else the next positional; null when neither was given. */
        String slot(int slot) {
            String[] options = options();
            List<String> rest = new ArrayList<>(positional());
            String value = null;
            for (int i = 0; i < options.length; i++) {
                String v = options[i] != null ? options[i] : rest.isEmpty() ? null : rest.remove(0);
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
        String required(int slot, String what) {
            String value = slot(slot);
            if (value == null || value.isBlank()) {
                throw refuse(mixee, "name the " + what + " with " + names()[slot]);
            }
            return value.trim();
        }

        String controller() {
            return required(0, "controller");
        }

        String drive() {
            return required(1, "physical drive");
        }
    }

    /** A controller and one of its physical drives: {@code -c C -p D}, or {@code C D}. */
    static class PhysicalDrive extends Slots {
        @Parameters(arity = "0..2", paramLabel = "CONTROLLER DRIVE",
                description = "The same as -c and -p, in this order (where they are left out).")
        List<String> positional = new ArrayList<>();

        @Override
        List<String> positional() {
            return positional;
        }

        @Override
        String[] options() {
            return new String[] {controllerOption, driveOption};
        }

        @Override
        String[] names() {
            return new String[] {"-c/--controller", "-p/--physical-drive"};
        }
    }

    /** An extent of a physical drive: {@code -c C -p D -e E}, or {@code C D E}. */
    static class Extent extends Slots {
        @Option(names = {"-e", "--extent"}, paramLabel = "POSITION",
                description = "Extent position, as 'raidctl drives' lists it.")
        String extentOption;

        @Parameters(arity = "0..3", paramLabel = "CONTROLLER DRIVE EXTENT",
                description = "The same as -c, -p and -e, in this order (where they are left out).")
        List<String> positional = new ArrayList<>();

        @Override
        List<String> positional() {
            return positional;
        }

        @Override
        String[] options() {
            return new String[] {controllerOption, driveOption, extentOption};
        }

        @Override
        String[] names() {
            return new String[] {"-c/--controller", "-p/--physical-drive", "-e/--extent"};
        }

        String extent() {
            return required(2, "extent");
        }
    }

    /**
     * Controllers named as {@code -c C} (repeatable) or as positional
     * arguments, for the commands that read several; none means all.
     */
    static class Controllers {
        @Option(names = {"-c", "--controller"}, paramLabel = "INDEX",
                description = "Only this controller (repeatable; the same as naming it as an argument).")
        List<String> options = new ArrayList<>();

        @Parameters(arity = "0..*", paramLabel = "CONTROLLER",
                description = "Controller index, as 'raidctl show' lists it; all controllers when none is named.")
        List<String> positional = new ArrayList<>();

        /** The controllers named, arguments first, each once. */
        List<String> named() {
            List<String> all = new ArrayList<>();
            for (String c : positional) {
                if (!all.contains(c)) {
                    all.add(c);
                }
            }
            for (String c : options) {
                if (!all.contains(c)) {
                    all.add(c);
                }
            }
            return all;
        }
    }
}
