package com.kelvora.raidctl;

import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.render.Visible;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.function.Consumer;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.ArraySpec;
import com.kelvora.raid.api.DriveRef;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.LogicalDriveSettings;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.RaidLogicalDrive;
import com.kelvora.raid.api.WriteCacheMode;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;
import picocli.CommandLine.Spec;

/**
 * {@code raidctl ld}: logical drives (arrays). Lists and shows them, creates
 * and deletes them, starts, pauses, resumes and stops their background
 * operations and changes their cache settings and name. Every command that
 * changes a drive prints the drive afterwards.
 */
@Command(name = "ld",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Shows and manages logical drives (arrays).",
        subcommands = {
                LogicalDriveCommand.ListDrives.class,
                LogicalDriveCommand.ShowDrive.class,
                LogicalDriveCommand.Create.class,
                LogicalDriveCommand.Delete.class,
                LogicalDriveCommand.Start.class,
                LogicalDriveCommand.Pause.class,
                LogicalDriveCommand.Resume.class,
                LogicalDriveCommand.Stop.class,
                LogicalDriveCommand.Set.class,
        })
final class LogicalDriveCommand implements Callable<Integer> {
    @Spec
    private CommandSpec spec;

    @Override
    public Integer call() {
        return ListDrives.listAll(spec.commandLine(), null);
    }

    /** The background operations a logical drive runs, with their steps and the activities they show as. */
    enum Operation {
        check(RaidLogicalDrive::pauseCheck, RaidLogicalDrive::resumeCheck, RaidLogicalDrive::stopCheck,
                ActivityKind.REDUNDANCY_CHECK, ActivityKind.SYNCHRONIZATION),
        rebuild(RaidLogicalDrive::pauseRebuild, RaidLogicalDrive::resumeRebuild, RaidLogicalDrive::stopRebuild,
                ActivityKind.REBUILD),
        migration(RaidLogicalDrive::pauseMigration, RaidLogicalDrive::resumeMigration, null, ActivityKind.MIGRATION),
        expansion(RaidLogicalDrive::pauseMigration, RaidLogicalDrive::resumeMigration, null, ActivityKind.MIGRATION),
        init(RaidLogicalDrive::pauseInit, RaidLogicalDrive::resumeInit, RaidLogicalDrive::stopInit,
                ActivityKind.INITIALIZATION);

        final Consumer<RaidLogicalDrive> pause;
        final Consumer<RaidLogicalDrive> resume;
        final Consumer<RaidLogicalDrive> stop;
        /** The drive's activities while it runs: a check may also be a synchronization. */
        final List<ActivityKind> activities;

        Operation(Consumer<RaidLogicalDrive> pause, Consumer<RaidLogicalDrive> resume, Consumer<RaidLogicalDrive> stop,
                ActivityKind... activities) {
            this.pause = pause;
            this.resume = resume;
            this.stop = stop;
            this.activities = List.of(activities);
        }
    }

    /** The target logical drive (its existence is checked beforehand). */
    static RaidLogicalDrive drive(Run run, Targets.LogicalDriveSlots target) {
        return run.controller(target.controller()).logicalDrive(target.drive());
    }

    /**
     * Runs a logical drive action once the drive and {@code checks} have
     * been found sound, and, when {@code show}, prints the drive afterwards.
     * A value the typed API does not take is a usage error.
     */
    static int act(CommandSpec spec, Targets.LogicalDriveSlots target, Consumer<RaidLogicalDrive> action, String what, Runnable checks,
            boolean show) {
        Run run = Run.of(spec);
        return onDrive(spec, target, () -> {
            checks.run();
            try {
                action.accept(drive(run, target));
            } catch (RaidException refused) {
                throw Checks.refused(what + " on logical drive " + target.drive() + " of controller "
                        + target.controller() + " failed", refused.code(),
                        Checks.operationReason(run, target.controller(), target.drive(), refused.code()));
            } catch (IllegalArgumentException bad) {
                throw new CommandLine.ParameterException(spec.commandLine(), bad.getMessage());
            }
        }, show);
    }

    /**
     * Inside a session, checks that the target drive exists, runs
     * {@code change} and, when {@code show}, prints the drive afterwards
     * (with --json: puts it into the document).
     */
    static int onDrive(CommandSpec spec, Targets.LogicalDriveSlots target, Runnable change, boolean show) {
        Run run = Run.of(spec);
        PrintWriter out = run.out();
        Checks.logicalDrive(spec, target.controller(), target.drive());
        change.run();
        if (show) {
            RaidController c = run.controller(target.controller());
            int number = target.drive();
            if (run.changes()) {
                run.put("logical_drives", Changes.logicalDrives(c, List.of(number)));
            } else {
                LogicalDrives.print(new Outline(out), 0, c, number);
            }
        }
        out.flush();
        return 0;
    }

    static List<LogicalDrives.DriveRef> drives(CommandSpec spec, List<String> texts) {
        List<LogicalDrives.DriveRef> refs = new ArrayList<>();
        for (String t : texts) {
            try {
                refs.add(LogicalDrives.DriveRef.parse(t));
            } catch (IllegalArgumentException bad) {
                throw new CommandLine.ParameterException(spec.commandLine(), bad.getMessage());
            }
        }
        return refs;
    }

    @Command(name = "list", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Lists the logical drives of every controller, or of one.")
    static final class ListDrives implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @Option(names = {"-c", "--controller"}, paramLabel = "INDEX", description = "Only this controller.")
        Ids.Controller controller;

        @CommandLine.Mixin
        Output.Script script = new Output.Script();

        @Override
        public Integer call() {
            return script.active() ? LogicalDrives.script(spec.commandLine(), controller, script)
                    : listAll(spec.commandLine(), controller);
        }

        static int listAll(CommandLine cli, Ids.Controller only) {
            Run run = Run.of(cli.getCommandSpec());
            PrintWriter out = run.out();
            if (run.json()) {
                return Listing.print(run, "ld list", only == null ? List.of() : List.of(only.index()),
                        (doc, read) -> {
                            doc.put("logical_drives", Listing.placed(read,
                                    c -> c.arrays().stream().map(Documents::array).toList()));
                            return null;
                        });
            }
            Outline outline = new Outline(out);
            List<Integer> controllers = only != null ? List.of(only.index())
                    : run.controllers().stream().map(c -> c.index()).toList();
            for (int controller : controllers) {
                outline.heading(0, "Controller " + controller);
                RaidController c = run.controller(controller);
                List<Integer> numbers = LogicalDrives.numbers(c);
                if (numbers.isEmpty()) {
                    outline.heading(1, "No logical drives.");
                }
                Model.ControllerData read = Model.read(c);
                for (int number : numbers) {
                    LogicalDrives.print(outline, 1, read, number);
                }
            }
            out.flush();
            return 0;
        }
    }

    @Command(name = "show", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Shows one logical drive: level, size, status, activity with progress, members, cache.")
    static final class ShowDrive implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @CommandLine.Mixin
        Targets.LogicalDrive target = new Targets.LogicalDrive();

        @Override
        public Integer call() {
            Run run = Run.of(spec);
            if (run.json()) {
                return Listing.print(run, "ld show",
                        List.of(target.controller()), (doc, read) -> {
                            List<Object> found = Listing.placed(read, c -> c.arrays().stream()
                                    .filter(a -> a.info().number() == target.drive())
                                    .map(Documents::array).toList());
                            doc.put("logical_drives", found);
                            return !found.isEmpty() || read.isEmpty() ? null
                                    : Documents.error("logical drive " + target.drive(), -1, "no logical drive "
                                            + target.drive() + " on controller " + target.controller(), ExitStatus.USAGE);
                        });
            }
            return onDrive(spec, target, () -> { }, true);
        }
    }

    /** A logical drive's name holds this many bytes of UTF-8. */
    static final int NAME_BYTES = 32;

    /**
     * Refuses, before anything is asked of the library, a name it cannot
     * hold and a stripe or sector size it does not build, saying what it
     * would accept.
     */
    static void refuseLayout(CommandSpec spec, String name, int stripe, int sectorSize) {
        refuseName(spec, name);
        if (stripe < 4 || stripe > 2048 || Integer.bitCount(stripe) != 1) {
            throw new CommandLine.ParameterException(spec.commandLine(), "--stripe " + stripe
                    + ": the stripe is a power of two from 4 to 2048 KiB (4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048)");
        }
        if (sectorSize < 512 || sectorSize > 4096 || Integer.bitCount(sectorSize) != 1) {
            throw new CommandLine.ParameterException(spec.commandLine(), "--sector-size " + sectorSize
                    + ": the sector size is 512, 1024, 2048 or 4096 bytes");
        }
    }

    /**
     * Refuses a name that the library's name field cannot hold (empty, or over
     * its bytes of UTF-8), that the console could not take exactly as it was
     * typed (arguments the JVM did not decode as UTF-8), or that would steer
     * a terminal that shows it: a single quote, C0 or C1 controls,
     * bidirectional controls.
     */
    static void refuseName(CommandSpec spec, String name) {
        int bytes = name.getBytes(java.nio.charset.StandardCharsets.UTF_8).length;
        if (bytes == 0) {
            throw new CommandLine.ParameterException(spec.commandLine(),
                    "--name is empty: give the array a name of 1 to " + NAME_BYTES + " bytes");
        }
        String decoded = System.getProperty("sun.jnu.encoding", "UTF-8");
        boolean utf8 = decoded.equalsIgnoreCase("UTF-8") || decoded.equalsIgnoreCase("UTF8");
        if (name.indexOf('\uFFFD') >= 0 || !utf8 && !name.chars().allMatch(c -> c < 0x80)) {
            throw new CommandLine.ParameterException(spec.commandLine(), "--name cannot be taken exactly: "
                    + (utf8 ? "it holds bytes that are not UTF-8 (shown as U+FFFD)"
                            : "this Java runtime reads its arguments as " + decoded + ", not UTF-8 (run raidctl"
                                    + " through its launcher, or under a UTF-8 locale)") + "; nothing changed");
        }
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c == '\'') {
                throw new CommandLine.ParameterException(spec.commandLine(), "the name cannot hold a single quote");
            }
            if (Visible.steers(c) || Visible.unpaired(name, i)) {
                throw new CommandLine.ParameterException(spec.commandLine(), "--name holds the control character "
                        + Visible.unicode(c) + ": a name holds no C0, C1 or bidirectional control characters");
            }
        }
        if (bytes > NAME_BYTES) {
            throw new CommandLine.ParameterException(spec.commandLine(), "--name is " + bytes
                    + " bytes long: a logical drive's name holds at most " + NAME_BYTES + " bytes (UTF-8)");
        }
    }

    @Command(name = "create", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = {"Creates an array with its logical drive and shows it.",
                    "With --size the controller carves the size out of the free space of the drives;",
                    "without it the array is built from the given extents (DRIVE:EXTENT)."})
    static final class Create implements Callable<Integer>, Changes.Command {
        @Spec
        private CommandSpec spec;

        @Option(names = {"-c", "--controller"}, required = true, paramLabel = "INDEX", description = "Controller index.")
        Ids.Controller controller;

        @Option(names = {"-l", "--level"}, required = true, paramLabel = "LEVEL", completionCandidates = Candidates.Levels.class,
                description = "RAID level: 0, 1, 5, 6, 10, 50 or 60.")
        RaidLevel level;

        @Option(names = "--name", required = true, paramLabel = "NAME",
                description = "Array name: 1 to 32 bytes of UTF-8, no control characters.")
        String name;

        @Option(names = "--drives", required = true, split = ",", paramLabel = "DRIVE[:EXTENT]",
                description = "Physical drives (with extents), comma-separated.")
        List<String> drives;

        @Option(names = {"-s", "--size"}, paramLabel = "SIZE",
                description = "Size: " + Units.GRAMMAR + ", e.g. 400GiB, 400G, 1.5TB; 0 takes all the common"
                        + " free space.")
        String size;

        @Option(names = "--stripe", defaultValue = "64", paramLabel = "KIB", description = "Stripe size (default ${DEFAULT-VALUE}).")
        int stripe;

        @Option(names = "--sector-size", defaultValue = "512", paramLabel = "BYTES",
                description = "Sector size with --size (default ${DEFAULT-VALUE}).")
        int sectorSize;

        @Option(names = "--write-cache", paramLabel = "MODE", completionCandidates = Candidates.CacheModes.class,
                description = "off, write-through, write-back or auto (default: write-back on a controller with a"
                        + " battery, write-through on one without; write-back without a battery asks first, or"
                        + " takes --yes).")
        WriteCacheMode writeCache;

        @Option(names = "--init", defaultValue = "0", paramLabel = "METHOD",
                description = "Initialization method, handed to the controller as it is: 0 (the default) starts"
                        + " none and leaves the array as the drives hold it; 1 to 8 have the controller write"
                        + " the whole array once as soon as it is made, by the method of that number the"
                        + " controller offers (with --sector-size other than 512 the controller is always"
                        + " sent method 8).")
        int init;

        @Option(names = "--gigabyte-boundary", description = "Round the size down to whole gigabytes.")
        boolean gigabyteBoundary;

        @Option(names = "--sub-arrays", paramLabel = "N", description = "Sub-arrays of RAID 50 and 60 (default 2).")
        Integer subArrays;

        @Option(names = "--parity", paramLabel = "N",
                description = "Parity count, 0 to 255, handed to the controller as it is; for RAID 60 it"
                        + " defaults to the sub-array count (--sub-arrays, else 2).")
        Integer parity;

        @CommandLine.Mixin
        Confirm confirm;

        @Override
        public Integer call() {
            WriteCacheMode named = writeCache;
            refuseLayout(spec, name, stripe, sectorSize);
            RaidLevel raid = level;
            Checks.initMethod(spec, init);
            boolean bySize = size != null;
            long bytes = 0;
            if (bySize) {
                try {
                    bytes = Units.parseBytes(size);
                } catch (IllegalArgumentException bad) {
                    throw new CommandLine.ParameterException(spec.commandLine(), "--size: " + bad.getMessage());
                }
            }
            List<LogicalDrives.DriveRef> members = drives(spec, drives);

            Run run = Run.of(spec);
            PrintWriter out = run.out();
            Long asked = bySize ? bytes : null;
            Checks.newArray(spec, controller.index(), raid, subArrays, members, asked, gigabyteBoundary);
            RaidController c = run.controller(controller.index());
            String battery = Checks.noBattery(c);
            WriteCacheMode cache = named != null ? named
                    : battery == null ? WriteCacheMode.WRITE_BACK : WriteCacheMode.WRITE_THROUGH;
            if (cache == WriteCacheMode.WRITE_BACK && battery != null) {
                Confirm.ask(spec, confirm.yes, "create the array with a write-back cache on controller "
                        + controller + ", which " + battery, Checks.WRITE_BACK_LOSS);
            }
            ArraySpec array = array(raid, cache, members, asked);
            List<Integer> before = LogicalDrives.numbers(c);
            try {
                c.createArray(array);
            } catch (RaidException refused) {
                throw Checks.refused("cannot create the array on controller " + controller,
                        refused.code(), Checks.createReason(run, controller.index(), members, refused.code()));
            }
            List<Integer> created = LogicalDrives.numbers(c);
            created.removeAll(before);
            if (run.changes()) {
                run.put("logical_drives", Changes.logicalDrives(c, created));
                return 0;
            }
            Outline outline = new Outline(out);
            outline.heading(0, "Created on controller " + controller + ":");
            Model.ControllerData read = Model.read(c);
            for (int number : created) {
                LogicalDrives.print(outline, 1, read, number);
            }
            out.flush();
            return 0;
        }

        /**
         * The new array: by size its members are whole drives, by extent
         * the extents named (a drive's first one when none is); what the
         * typed API does not take is a usage error.
         */
        private ArraySpec array(RaidLevel raid, WriteCacheMode cache, List<LogicalDrives.DriveRef> members, Long asked) {
            try {
                ArraySpec.Builder b = ArraySpec.builder(raid, name).writeCache(cache).stripeSizeKib(stripe)
                        .sectorSizeBytes(sectorSize).initMethod(com.kelvora.raid.api.InitMethod.of(init))
                        .gigabyteBoundary(gigabyteBoundary);
                if (subArrays != null) {
                    b.subArrays(subArrays);
                }
                if (parity != null) {
                    b.parityCount(parity);
                }
                if (asked != null) {
                    b.sizeBytes(asked);
                }
                for (LogicalDrives.DriveRef d : members) {
                    b.member(asked != null ? DriveRef.drive(d.drive()) : DriveRef.extent(d.drive(), d.extent()));
                }
                return b.build();
            } catch (IllegalArgumentException bad) {
                throw new CommandLine.ParameterException(spec.commandLine(), bad.getMessage());
            }
        }
    }

    @Command(name = "delete", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Deletes a logical drive and frees its extents (its data is lost: asks first, or"
                    + " takes --yes).")
    static final class Delete implements Callable<Integer>, Changes.Command {
        @Spec
        private CommandSpec spec;

        @CommandLine.Mixin
        Targets.LogicalDrive target = new Targets.LogicalDrive();

        @CommandLine.Mixin
        Confirm confirm;

        @Override
        public Integer call() {
            Run run = Run.of(spec);
            Map<String, Object> deleted = new LinkedHashMap<>();
            act(spec, target, RaidLogicalDrive::delete, "delete", () -> {
                RaidLogicalDrive drive = drive(run, target);
                String name = LogicalDrives.info(drive.controller(), drive.number()).name();
                Confirm.ask(spec, confirm.yes, "delete logical drive " + target.drive() + " \""
                        + Visible.text(name) + "\" of controller " + target.controller(), "the data on it is lost");
                deleted.put("controller", drive.controller().index());
                deleted.put("number", drive.number());
                deleted.put("name", name);
            }, false);
            run.put("deleted", deleted);
            run.out().println("Deleted logical drive " + target.drive() + " of controller "
                    + target.controller() + ".");
            run.out().flush();
            return 0;
        }
    }

    @Command(name = "start", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Starts a background operation: check (redundancy check), rebuild, migration,"
                    + " expansion or init (initialization). A migration to a level that survives fewer"
                    + " failed drives asks first, or takes --yes.")
    static final class Start implements Callable<Integer>, Changes.Command {
        @Spec
        private CommandSpec spec;

        /** The operation, then the logical drive. */
        static final class Target extends Targets.LogicalDriveSlots {
            @Parameters(index = "0", paramLabel = "OPERATION",
                    description = "check, rebuild, migration, expansion or init.")
            Operation operation;

            @Parameters(index = "1..2", arity = "0..2", paramLabel = "CONTROLLER LOGICAL_DRIVE",
                    description = "The same as -c and -d, in this order (where they are left out).")
            List<String> positional = new ArrayList<>();

            @Override
            List<String> positional() {
                return positional;
            }
        }

        @CommandLine.Mixin
        Target target = new Target();

        @Option(names = "--drives", split = ",", paramLabel = "DRIVE[:EXTENT]",
                description = "Target drives of a rebuild, new drives of a migration or expansion.")
        List<String> drives = new ArrayList<>();

        @Option(names = {"-l", "--level"}, paramLabel = "LEVEL", completionCandidates = Candidates.Levels.class,
                description = "New RAID level of a migration.")
        RaidLevel level;

        @Option(names = "--sub-arrays", paramLabel = "N", description = "Sub-arrays after a migration to RAID 50.")
        Integer subArrays;

        @Option(names = "--parity", paramLabel = "N", description = "Parity count after a migration to RAID 60.")
        Integer parity;

        @Option(names = "--kind", defaultValue = "0", paramLabel = "KIND",
                description = "Kind of redundancy check or initialization (default ${DEFAULT-VALUE}).")
        int kind;

        @CommandLine.Mixin
        Confirm confirm;

        @Override
        public Integer call() {
            List<LogicalDrives.DriveRef> refs = drives(spec, drives);
            List<DriveRef> extents = new ArrayList<>();
            refs.forEach(d -> extents.add(DriveRef.extent(d.drive(), d.extent())));
            Consumer<RaidLogicalDrive> start = switch (target.operation) {
                case check -> d -> d.startCheck(com.kelvora.raid.api.CheckKind.of(kind));
                case init -> d -> d.startInit(com.kelvora.raid.api.InitKind.of(kind));
                case rebuild -> {
                    if (refs.isEmpty()) {
                        throw new CommandLine.ParameterException(spec.commandLine(), "a rebuild needs --drives");
                    }
                    yield d -> d.startRebuild(extents);
                }
                case migration -> {
                    if (level == null) {
                        throw new CommandLine.ParameterException(spec.commandLine(), "a migration needs --level");
                    }
                    RaidLevel to = level;
                    if (to == RaidLevel.RAID60 && parity == null) {
                        throw new CommandLine.ParameterException(spec.commandLine(),
                                "a migration to RAID 60 needs --parity");
                    }
                    int count = to == RaidLevel.RAID60 ? parity : subArrays != null ? subArrays : 2;
                    yield d -> d.startMigration(to, extents, count);
                }
                case expansion -> {
                    if (refs.isEmpty()) {
                        throw new CommandLine.ParameterException(spec.commandLine(), "an expansion needs --drives");
                    }
                    yield d -> d.startExpansion(extents);
                }
            };
            Runnable checks = switch (target.operation) {
                case rebuild -> () -> {
                    for (LogicalDrives.DriveRef d : refs) {
                        Checks.extent(spec, target.controller(), d.drive(), d.extent());
                    }
                };
                case migration -> () -> {
                    Checks.freeExtents(spec, target.controller(), refs);
                    RaidLevel to = level;
                    RaidLevel now = Checks.migration(spec, target.controller(), target.drive(), to, subArrays,
                            refs.size());
                    if (now != null && to.redundancy() < now.redundancy()) {
                        Confirm.ask(spec, confirm.yes, "migrate logical drive " + target.drive()
                                + " of controller " + target.controller() + " from RAID " + now.userName()
                                + " to RAID " + to.userName(), to.redundancy() == 0
                                ? "it keeps no redundancy: one failed drive loses its data"
                                : "it survives " + to.redundancy() + " failed drive instead of " + now.redundancy());
                    }
                };
                case expansion -> () -> Checks.freeExtents(spec, target.controller(), refs);
                default -> () -> { };
            };
            return act(spec, target, start, "starting the " + target.operation, checks, true);
        }
    }

    /** Pause, resume and stop: one shape, the operation's action for each. */
    abstract static class Step implements Callable<Integer>, Changes.Command {
        @Spec
        private CommandSpec spec;

        /** The operation, then the logical drive. */
        static final class Target extends Targets.LogicalDriveSlots {
            @Parameters(index = "0", paramLabel = "OPERATION", description = "The operation, as the command's"
                    + " description lists them.")
            Operation operation;

            @Parameters(index = "1..2", arity = "0..2", paramLabel = "CONTROLLER LOGICAL_DRIVE",
                    description = "The same as -c and -d, in this order (where they are left out).")
            List<String> positional = new ArrayList<>();

            @Override
            List<String> positional() {
                return positional;
            }
        }

        @CommandLine.Mixin
        Target target = new Target();

        private final java.util.function.Function<Operation, Consumer<RaidLogicalDrive>> action;
        private final String verb;
        private final String done;
        private final String doing;

        Step(java.util.function.Function<Operation, Consumer<RaidLogicalDrive>> action, String verb, String done,
                String doing) {
            this.action = action;
            this.verb = verb;
            this.done = done;
            this.doing = doing;
        }

        @Override
        public Integer call() {
            Consumer<RaidLogicalDrive> step = action.apply(target.operation);
            if (step == null) {
                throw new CommandLine.ParameterException(spec.commandLine(), "a " + target.operation + " cannot be " + done
                        + " (" + doing + " works on " + doable() + ")");
            }
            return act(spec, target, step, doing + " the " + target.operation, this::refuseIdle, true);
        }

        /** Pausing, resuming or stopping what the drive does not run, or runs already so, changes nothing. */
        private void refuseIdle() {
            RaidLogicalDrive drive = drive(Run.of(spec), target);
            LogicalDriveInfo a = LogicalDrives.info(drive.controller(), drive.number());
            boolean runs = target.operation.activities.contains(a.activity().kind());
            int state = a.activity().stateCode();
            String why = !runs ? "runs no " + target.operation
                    : done.equals("paused") && state == 2 ? "has its " + target.operation + " paused already"
                    : done.equals("resumed") && state == 1 ? "has its " + target.operation + " running, not paused"
                    : null;
            if (why != null) {
                throw new CommandLine.ParameterException(spec.commandLine(), "nothing to " + verb + ": logical"
                        + " drive " + target.drive() + " of controller " + target.controller() + " "
                        + why + " (activity: " + LogicalDrives.activity(a) + ")");
            }
        }


        private String doable() {
            List<String> ops = new ArrayList<>();
            for (Operation o : Operation.values()) {
                if (action.apply(o) != null) {
                    ops.add(o.name());
                }
            }
            return String.join(", ", ops);
        }
    }

    @Command(name = "pause", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Pauses a background operation: check, rebuild, migration, expansion or init.")
    static final class Pause extends Step {
        Pause() {
            super(o -> o.pause, "pause", "paused", "pausing");
        }
    }

    @Command(name = "resume", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Resumes a paused background operation: check, rebuild, migration, expansion or init.")
    static final class Resume extends Step {
        Resume() {
            super(o -> o.resume, "resume", "resumed", "resuming");
        }
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Stops a background operation: check, rebuild or init.")
    static final class Stop extends Step {
        Stop() {
            super(o -> o.stop, "stop", "stopped", "stopping");
        }
    }

    @Command(name = "set", mixinStandardHelpOptions = true, versionProvider = Version.class,
            description = "Changes a logical drive's write cache, read-ahead or name.")
    static final class Set implements Callable<Integer>, Changes.Command {
        @Spec
        private CommandSpec spec;

        @CommandLine.Mixin
        Targets.LogicalDrive target = new Targets.LogicalDrive();

        @Option(names = "--write-cache", paramLabel = "MODE", completionCandidates = Candidates.CacheModes.class,
                description = "off, write-through, write-back or auto"
                + " (write-back on a controller without a battery asks first, or takes --yes).")
        WriteCacheMode writeCache;

        @CommandLine.Mixin
        Confirm confirm;

        @Option(names = "--read-ahead", paramLabel = "on|off", description = "Read-ahead on or off.")
        String readAhead;

        @Option(names = "--name", paramLabel = "NAME", description = "New name.")
        String name;

        @Override
        public Integer call() {
            WriteCacheMode mode = writeCache;
            Boolean ahead = readAhead == null ? null : switch (readAhead.toLowerCase(Locale.ROOT)) {
                case "on" -> true;
                case "off" -> false;
                default -> throw new CommandLine.ParameterException(spec.commandLine(),
                        "--read-ahead must be on or off, not " + readAhead);
            };
            if (name != null) {
                refuseName(spec, name);
            }
            if (mode == null && ahead == null && name == null) {
                throw new CommandLine.ParameterException(spec.commandLine(),
                        "nothing to change: give --write-cache, --read-ahead or --name");
            }
            return onDrive(spec, target, () -> {
                if (mode == WriteCacheMode.WRITE_BACK) {
                    RaidController c = Run.of(spec).controller(target.controller());
                    String battery = Checks.noBattery(c);
                    if (battery != null && LogicalDrives.info(c, target.drive()).writeCache()
                            != WriteCacheMode.WRITE_BACK) {
                        Confirm.ask(spec, confirm.yes, "switch logical drive " + target.drive()
                                + " of controller " + target.controller() + " to a write-back cache, while"
                                + " the controller " + battery, Checks.WRITE_BACK_LOSS);
                    }
                }
                LogicalDriveSettings settings;
                try {
                    settings = drive(Run.of(spec), target).settings();
                    if (mode != null) {
                        settings.withWriteCache(mode);
                    }
                    if (ahead != null) {
                        settings.withReadAhead(ahead);
                    }
                    if (name != null) {
                        settings.withName(name);
                    }
                } catch (IllegalArgumentException bad) {
                    throw new CommandLine.ParameterException(spec.commandLine(), "--name: " + bad.getMessage());
                }
                Run.run("changing logical drive " + target.drive() + " of controller " + target.controller()
                        + " failed", settings::apply);
            }, true);
        }
    }
}
