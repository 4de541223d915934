package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.function.Consumer;

import com.kelvora.raid.Controller;
import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.RaidLevel;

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
        versionProvider = Main.Version.class,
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
final class LogicalDriveCommand implements Callable<Integer>, Output.OwnJson {
    @Spec
    private CommandSpec spec;

    @Override
    public Integer call() {
        return ListDrives.listAll(spec.commandLine(), null);
    }

    /** Options naming one controller and one of its logical drives. */
    static final class Target {
        @Option(names = {"-c", "--controller"}, required = true, paramLabel = "INDEX",
                description = "Controller index, as 'raidctl show' lists it.")
        String controller;

        @Option(names = {"-d", "--logical-drive", "--drive"}, required = true, paramLabel = "ID",
                description = "Logical drive identifier, as 'raidctl ld list' lists it.")
        String drive;
    }

    /** The background operations a logical drive runs. */
    enum Operation {
        check("syncStart", "syncPause", "syncResume", "syncAbort", "1", "5"),
        rebuild("rebuildStart", "rebuildPause", "rebuildResume", "rebuildAbort", "2"),
        migration("migrationStart", "migrationPause", "migrationResume", null, "3"),
        expansion("expansionStart", "expansionPause", "expansionResume", null, "3"),
        init("initStart", "initPause", "initResume", "initAbort", "4");

        final String start;
        final String pause;
        final String resume;
        final String stop;
        /** The drive's "driveActivity" values while it runs: a check may also be a synchronisation. */
        final List<String> activities;

        Operation(String start, String pause, String resume, String stop, String... activities) {
            this.start = start;
            this.pause = pause;
            this.resume = resume;
            this.stop = stop;
            this.activities = List.of(activities);
        }
    }

    /** Runs {@code body} inside an open library session. */
    static void inSession(Consumer<Session> body) {
        Session session = Session.open();
        try {
            body.accept(session);
        } finally {
            session.close();
        }
    }

    /** Runs a logical drive action and prints the drive afterwards. */
    static int act(CommandSpec spec, Target target, String action, String params, String what) {
        return act(spec, target, action, params, what, () -> { });
    }

    /**
     * Runs a logical drive action once the drive and {@code checks} have
     * been found sound, and prints the drive afterwards.
     */
    static int act(CommandSpec spec, Target target, String action, String params, String what, Runnable checks) {
        return onDrive(spec, target, () -> {
            checks.run();
            int code = LogicalDrive.apiAction("", target.controller, target.drive, action, params);
            if (code != ResultCode.SUCCESS) {
                throw Checks.refused(what + " on logical drive " + Ids.show(target.drive) + " of controller "
                        + Ids.show(target.controller) + " failed", code,
                        Checks.operationReason(target.controller, target.drive, code));
            }
        }, !"logicalDriveDelete".equals(action));
    }

    /**
     * Inside a session, checks that the target drive exists, runs
     * {@code change} and, when {@code show}, prints the drive afterwards.
     */
    static int onDrive(CommandSpec spec, Target target, Runnable change, boolean show) {
        PrintWriter out = spec.commandLine().getOut();
        inSession(session -> {
            Checks.logicalDrive(spec, target.controller, target.drive);
            change.run();
            if (show) {
                LogicalDrives.print(new Outline(out), 0, target.controller, target.drive);
            }
        });
        out.flush();
        return 0;
    }

    /** The library's number for a write cache mode: off, write-through, write-back or auto. */
    static int writeCacheMode(CommandSpec spec, String mode) {
        return switch (mode.toLowerCase(Locale.ROOT)) {
            case "off" -> 0;
            case "write-through" -> 1;
            case "write-back" -> 4;
            case "auto" -> 8;
            default -> throw new CommandLine.ParameterException(spec.commandLine(),
                    "--write-cache must be off, write-through, write-back or auto, not " + mode);
        };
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

    @Command(name = "list", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Lists the logical drives of every controller, or of one.")
    static final class ListDrives implements Callable<Integer>, Output.OwnJson {
        @Spec
        private CommandSpec spec;

        @Option(names = {"-c", "--controller"}, paramLabel = "INDEX", description = "Only this controller.")
        String controller;

        @CommandLine.Mixin
        Output.Script script = new Output.Script();

        @Override
        public Integer call() {
            return script.active() ? LogicalDrives.script(spec.commandLine(), controller, script)
                    : listAll(spec.commandLine(), controller);
        }

        static int listAll(CommandLine cli, String only) {
            PrintWriter out = cli.getOut();
            if (Output.json()) {
                return Data.print(out, "ld list", Data.indexes(cli, java.util.Arrays.asList(only)), true,
                        (doc, read) -> {
                            doc.put("logical_drives", Data.placed(read,
                                    c -> c.arrays().stream().map(Data::array).toList()));
                            return null;
                        });
            }
            Outline outline = new Outline(out);
            inSession(session -> {
                List<String> controllers = only != null ? List.of(only)
                        : new ArrayList<>(session.controllers().keySet());
                for (String controller : controllers) {
                    outline.heading(0, "Controller " + controller);
                    List<String> ids = LogicalDrives.list(controller);
                    if (ids.isEmpty()) {
                        outline.heading(1, "No logical drives.");
                    }
                    for (String id : ids) {
                        LogicalDrives.print(outline, 1, controller, id);
                    }
                }
            });
            out.flush();
            return 0;
        }
    }

    @Command(name = "show", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Shows one logical drive: level, size, status, activity with progress, members, cache.")
    static final class ShowDrive implements Callable<Integer>, Output.OwnJson {
        @Spec
        private CommandSpec spec;

        @CommandLine.Mixin
        Target target;

        @Override
        public Integer call() {
            if (Output.json()) {
                return Data.print(spec.commandLine().getOut(), "ld show",
                        Data.indexes(spec.commandLine(), List.of(target.controller)), true, (doc, read) -> {
                            List<Object> found = Data.placed(read, c -> c.arrays().stream()
                                    .filter(a -> String.valueOf(a.info().number()).equals(Ids.show(target.drive)))
                                    .map(Data::array).toList());
                            doc.put("logical_drives", found);
                            return !found.isEmpty() || read.isEmpty() ? null
                                    : Data.error("logical drive " + target.drive, -1, "no logical drive "
                                            + target.drive + " on controller " + target.controller, Main.EXIT_USAGE);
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

    /** Refuses a name the library's name field cannot hold: empty, or over its bytes of UTF-8. */
    static void refuseName(CommandSpec spec, String name) {
        int bytes = name.getBytes(java.nio.charset.StandardCharsets.UTF_8).length;
        if (bytes == 0) {
            throw new CommandLine.ParameterException(spec.commandLine(),
                    "--name is empty: give the array a name of 1 to " + NAME_BYTES + " bytes");
        }
        if (bytes > NAME_BYTES) {
            throw new CommandLine.ParameterException(spec.commandLine(), "--name is " + bytes
                    + " bytes long: a logical drive's name holds at most " + NAME_BYTES + " bytes (UTF-8)");
        }
    }

    @Command(name = "create", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = {"Creates an array with its logical drive and shows it.",
                    "With --size the controller carves the size out of the free space of the drives;",
                    "without it the array is built from the given extents (DRIVE:EXTENT)."})
    static final class Create implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @Option(names = {"-c", "--controller"}, required = true, paramLabel = "INDEX", description = "Controller index.")
        String controller;

        @Option(names = {"-l", "--level"}, required = true, paramLabel = "LEVEL",
                description = "RAID level: 0, 1, 5, 6, 10, 50 or 60.")
        int level;

        @Option(names = {"-n", "--name"}, required = true, paramLabel = "NAME", description = "Array name.")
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

        @Option(names = "--write-cache", defaultValue = "write-back", paramLabel = "MODE",
                description = "off, write-through, write-back or auto (default ${DEFAULT-VALUE}).")
        String writeCache;

        @Option(names = "--init", defaultValue = "0", paramLabel = "METHOD",
                description = "Initialisation method, 0 (none) to 8 (default ${DEFAULT-VALUE}).")
        int init;

        @Option(names = "--gigabyte-boundary", description = "Round the size down to whole gigabytes.")
        boolean gigabyteBoundary;

        @Option(names = "--sub-arrays", paramLabel = "N", description = "Sub-arrays of RAID 50 and 60 (default 2).")
        Integer subArrays;

        @Option(names = "--parity", paramLabel = "N", description = "Parity count.")
        Integer parity;

        @Override
        public Integer call() {
            int cache = writeCacheMode(spec, writeCache);
            refuseLayout(spec, name, stripe, sectorSize);
            if (name.indexOf('\'') >= 0) {
                throw new CommandLine.ParameterException(spec.commandLine(), "the name cannot hold a single quote");
            }
            RaidLevel raid = Checks.level(spec, level);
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
            StringBuilder params = new StringBuilder();
            params.append(LogicalDrives.param("arrayName", name));
            params.append(LogicalDrives.param("raidLevel", raid.code()));
            if (subArrays != null) {
                params.append(LogicalDrives.param("subArrayCount", subArrays));
            }
            params.append(LogicalDrives.param("sectorSize", sectorSize));
            params.append(LogicalDrives.param("stripeBlockSize", stripe));
            params.append(LogicalDrives.param("writeCache", cache));
            params.append(LogicalDrives.param("gigabyteBoundary", gigabyteBoundary ? 1 : 0));
            params.append(LogicalDrives.param("initMethod", init));
            params.append(LogicalDrives.param("arraySize", bytes));
            if (parity != null) {
                params.append(LogicalDrives.param("parityCount", parity));
            }
            List<LogicalDrives.DriveRef> members = drives(spec, drives);
            for (LogicalDrives.DriveRef d : members) {
                params.append(d.tag(!bySize));
            }

            PrintWriter out = spec.commandLine().getOut();
            Long asked = bySize ? bytes : null;
            inSession(session -> {
                Checks.newArray(spec, controller, raid, subArrays, members, asked, gigabyteBoundary);
                List<String> before = LogicalDrives.list(controller);
                String action = bySize ? "logicalDriveCreateBySize" : "logicalDriveCreateByExtent";
                int code = Controller.apiAction("", controller, action, params.toString());
                if (code != ResultCode.SUCCESS) {
                    throw Checks.refused("cannot create the array on controller " + Ids.show(controller), code,
                            Checks.createReason(controller, members, code));
                }
                List<String> created = LogicalDrives.list(controller);
                created.removeAll(before);
                Outline outline = new Outline(out);
                outline.heading(0, "Created on controller " + controller + ":");
                for (String id : created) {
                    LogicalDrives.print(outline, 1, controller, id);
                }
            });
            out.flush();
            return 0;
        }
    }

    @Command(name = "delete", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Deletes a logical drive and frees its extents (its data is lost: asks first, or"
                    + " takes --yes).")
    static final class Delete implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @CommandLine.Mixin
        Target target;

        @CommandLine.Mixin
        Confirm confirm;

        @Override
        public Integer call() {
            act(spec, target, "logicalDriveDelete", "", "delete", () -> {
                String name = LogicalDrives.read(target.controller, target.drive, "driveName").get("driveName");
                Confirm.ask(spec, confirm.yes, "delete logical drive " + Ids.show(target.drive) + " \"" + name
                        + "\" of controller " + Ids.show(target.controller), "the data on it is lost");
            });
            spec.commandLine().getOut().println("Deleted logical drive " + LogicalDrives.id(target.drive) + " of controller "
                    + target.controller + ".");
            spec.commandLine().getOut().flush();
            return 0;
        }
    }

    @Command(name = "start", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Starts a background operation: check (redundancy check), rebuild, migration,"
                    + " expansion or init (initialization). A migration to a level that survives fewer"
                    + " failed drives asks first, or takes --yes.")
    static final class Start implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @Parameters(index = "0", paramLabel = "OPERATION", description = "check, rebuild, migration, expansion or init.")
        Operation operation;

        @CommandLine.Mixin
        Target target;

        @Option(names = "--drives", split = ",", paramLabel = "DRIVE[:EXTENT]",
                description = "Target drives of a rebuild, new drives of a migration or expansion.")
        List<String> drives = new ArrayList<>();

        @Option(names = {"-l", "--level"}, paramLabel = "LEVEL", description = "New RAID level of a migration.")
        Integer level;

        @Option(names = "--sub-arrays", paramLabel = "N", description = "Sub-arrays after a migration to RAID 50.")
        Integer subArrays;

        @Option(names = "--parity", paramLabel = "N", description = "Parity count after a migration to RAID 60.")
        Integer parity;

        @Option(names = "--kind", defaultValue = "0", paramLabel = "KIND",
                description = "Kind of redundancy check or initialisation (default ${DEFAULT-VALUE}).")
        int kind;

        @CommandLine.Mixin
        Confirm confirm;

        @Override
        public Integer call() {
            List<LogicalDrives.DriveRef> refs = drives(spec, drives);
            StringBuilder params = new StringBuilder();
            switch (operation) {
                case check -> params.append(LogicalDrives.param("syncKind", kind));
                case init -> params.append(LogicalDrives.param("initKind", kind));
                case rebuild -> {
                    if (refs.isEmpty()) {
                        throw new CommandLine.ParameterException(spec.commandLine(), "a rebuild needs --drives");
                    }
                    params.append(LogicalDrives.param("targetCount", refs.size()));
                }
                case migration -> {
                    if (level == null) {
                        throw new CommandLine.ParameterException(spec.commandLine(), "a migration needs --level");
                    }
                    params.append(LogicalDrives.param("raidLevel", Checks.level(spec, level).code()));
                    if (subArrays != null) {
                        params.append(LogicalDrives.param("subArrayCount", subArrays));
                    }
                    if (parity != null) {
                        params.append(LogicalDrives.param("parityCount", parity));
                    }
                }
                case expansion -> {
                    if (refs.isEmpty()) {
                        throw new CommandLine.ParameterException(spec.commandLine(), "an expansion needs --drives");
                    }
                }
                default -> {
                }
            }
            for (LogicalDrives.DriveRef d : refs) {
                params.append(d.tag(true));
            }
            Runnable checks = switch (operation) {
                case rebuild -> () -> {
                    for (LogicalDrives.DriveRef d : refs) {
                        Checks.extent(spec, target.controller, Integer.toString(d.drive()),
                                Integer.toString(d.extent()));
                    }
                };
                case migration -> () -> {
                    Checks.freeExtents(spec, target.controller, refs);
                    RaidLevel to = Checks.level(spec, level);
                    RaidLevel now = Checks.migration(spec, target.controller, target.drive, to, subArrays,
                            refs.size());
                    if (now != null && to.redundancy() < now.redundancy()) {
                        Confirm.ask(spec, confirm.yes, "migrate logical drive " + Ids.show(target.drive)
                                + " of controller " + Ids.show(target.controller) + " from RAID " + now.userName()
                                + " to RAID " + to.userName(), to.redundancy() == 0
                                ? "it keeps no redundancy: one failed drive loses its data"
                                : "it survives " + to.redundancy() + " failed drive instead of " + now.redundancy());
                    }
                };
                case expansion -> () -> Checks.freeExtents(spec, target.controller, refs);
                default -> () -> { };
            };
            return act(spec, target, operation.start, params.toString(), "starting the " + operation, checks);
        }
    }

    /** Pause, resume and stop: one shape, the operation's action for each. */
    abstract static class Step implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @Parameters(index = "0", paramLabel = "OPERATION", description = "check, rebuild, migration, expansion or init.")
        Operation operation;

        @CommandLine.Mixin
        Target target;

        private final java.util.function.Function<Operation, String> action;
        private final String verb;
        private final String done;
        private final String doing;

        Step(java.util.function.Function<Operation, String> action, String verb, String done, String doing) {
            this.action = action;
            this.verb = verb;
            this.done = done;
            this.doing = doing;
        }

        @Override
        public Integer call() {
            String name = action.apply(operation);
            if (name == null) {
                throw new CommandLine.ParameterException(spec.commandLine(), "a " + operation + " cannot be " + done
                        + " (" + doing + " works on " + doable() + ")");
            }
            return act(spec, target, name, "", doing + " the " + operation, this::refuseIdle);
        }

        /** Pausing, resuming or stopping what the drive does not run, or runs already so, changes nothing. */
        private void refuseIdle() {
            Map<String, String> a = LogicalDrives.read(target.controller, target.drive, "driveActivity",
                    "driveActivityState", "raidLevel", "targetRaidMode");
            boolean runs = operation.activities.contains(a.get("driveActivity"));
            String state = a.get("driveActivityState");
            String why = !runs ? "runs no " + operation
                    : done.equals("paused") && "2".equals(state) ? "has its " + operation + " paused already"
                    : done.equals("resumed") && "1".equals(state) ? "has its " + operation + " running, not paused"
                    : null;
            if (why != null) {
                throw new CommandLine.ParameterException(spec.commandLine(), "nothing to " + verb + ": logical"
                        + " drive " + Ids.show(target.drive) + " of controller " + Ids.show(target.controller) + " "
                        + why + " (activity: " + LogicalDrives.activity(target.controller, target.drive, a) + ")");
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

    @Command(name = "pause", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Pauses a background operation: check, rebuild, migration, expansion or init.")
    static final class Pause extends Step {
        Pause() {
            super(o -> o.pause, "pause", "paused", "pausing");
        }
    }

    @Command(name = "resume", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Resumes a paused background operation: check, rebuild, migration, expansion or init.")
    static final class Resume extends Step {
        Resume() {
            super(o -> o.resume, "resume", "resumed", "resuming");
        }
    }

    @Command(name = "stop", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Stops a background operation: check, rebuild or init.")
    static final class Stop extends Step {
        Stop() {
            super(o -> o.stop, "stop", "stopped", "stopping");
        }
    }

    @Command(name = "set", mixinStandardHelpOptions = true, versionProvider = Main.Version.class,
            description = "Changes a logical drive's write cache, read-ahead or name.")
    static final class Set implements Callable<Integer> {
        @Spec
        private CommandSpec spec;

        @CommandLine.Mixin
        Target target;

        @Option(names = "--write-cache", paramLabel = "MODE", description = "off, write-through, write-back or auto.")
        String writeCache;

        @Option(names = "--read-ahead", paramLabel = "on|off", description = "Read-ahead on or off.")
        String readAhead;

        @Option(names = "--name", paramLabel = "NAME", description = "New name.")
        String name;

        @Override
        public Integer call() {
            Hashtable<String, String> settings = new Hashtable<>();
            if (writeCache != null) {
                settings.put("driverWriteCache", Integer.toString(writeCacheMode(spec, writeCache)));
            }
            if (readAhead != null) {
                settings.put("readAhead", switch (readAhead.toLowerCase(Locale.ROOT)) {
                    case "on" -> "1";
                    case "off" -> "0";
                    default -> throw new CommandLine.ParameterException(spec.commandLine(),
                            "--read-ahead must be on or off, not " + readAhead);
                });
            }
            if (name != null) {
                refuseName(spec, name);
                settings.put("driveName", name);
            }
            if (settings.isEmpty()) {
                throw new CommandLine.ParameterException(spec.commandLine(),
                        "nothing to change: give --write-cache, --read-ahead or --name");
            }
            return onDrive(spec, target, () -> BridgeFailure.check("changing logical drive " + target.drive
                    + " of controller " + target.controller + " failed",
                    LogicalDrive.apiSetAttribute("", target.controller, target.drive, settings)), true);
        }
    }
}
