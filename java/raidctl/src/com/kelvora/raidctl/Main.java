package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.render.Console;
import com.kelvora.raidctl.render.Json;
import com.kelvora.raidctl.render.Terminal;
import com.kelvora.raidctl.render.Visible;
import com.kelvora.raidctl.run.Run;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import java.util.concurrent.Callable;
import java.util.stream.Collectors;

import com.kelvora.raid.api.RaidLevel;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParseResult;
import picocli.CommandLine.ScopeType;
import picocli.CommandLine.Spec;

/**
 * Entry point of the {@code raidctl} console tool. Without a subcommand it
 * does what {@code raidctl show} does.
 *
 * <p>Exit status: 0 on success, 1 when the RAID library reported a failure,
 * 2 for a usage error (nothing was changed then); {@code status} has its
 * own, a bit mask (1 degraded, 2 an array offline, 4 something unreadable). With {@code --json} the
 * read commands print one JSON document (see {@link Output}), and so do the
 * change commands (see {@link Changes}).
 */
@Command(name = "raidctl",
        mixinStandardHelpOptions = true,
        versionProvider = Version.class,
        description = "Shows and changes the RAID controllers of this machine: their subsystems, event logs and"
                + " settings, arrays (logical drives), physical drives, extents and enclosures.%n"
                + "Without a command, runs 'show'.")
// The commands are the rows of COMMANDS below, not listed here: a run builds only the one it asks for.
public final class Main implements Callable<Integer>, Run.Holder {

    /**
     * The commands, in the order the help lists them: one line per command,
     * each a class of its own in this package. A run builds only the one it
     * was asked for (see {@link #commandLine(String[])}); the others stand in
     * the help as their name and description.
     */
    private static final List<Class<?>> COMMANDS = List.of(
            ShowCommand.class,
            ControllerCommand.class,
            EventsCommand.class,
            ConfigureCommand.class,
            DrivesCommand.class,
            EnclosuresCommand.class,
            PatrolCommand.class,
            IdentifyCommand.class,
            DriveSettingsCommand.class,
            ExtentCommand.class,
            LogicalDriveCommand.class,
            WatchCommand.class,
            StatusCommand.class,
            MonitorCommand.class,
            MetricsCommand.class,
            // Hidden: the shell completion asks it for the machine's numbers.
            CompleteCommand.class,
            // The array commands also at the top: raidctl create, delete, start ...
            LogicalDriveCommand.Create.class,
            LogicalDriveCommand.Delete.class,
            LogicalDriveCommand.Set.class,
            LogicalDriveCommand.Start.class,
            LogicalDriveCommand.Pause.class,
            LogicalDriveCommand.Resume.class,
            LogicalDriveCommand.Stop.class);

    @Spec
    private CommandSpec spec;

    @Option(names = "--json", scope = ScopeType.INHERIT,
            description = "Print what is read or changed as one JSON document of data, for scripts"
                    + " (also on an error; raidctl.schema.json describes it).")
    private boolean json;

    @Option(names = "--no-color", scope = ScopeType.INHERIT,
            description = "No colours, also on a terminal (as NO_COLOR set in the environment). On a terminal"
                    + " failed, missing and offline states are red, critical and degraded ones yellow.")
    private boolean noColor;

    /** The run this command line belongs to: given by {@link #run}, else one on the command line's writers. */
    private Run run;

    @Override
    public Integer call() {
        return ShowCommand.show(Run.of(spec));
    }

    /** The run of this command line (one on {@code cli}'s writers when none was given). */
    @Override
    public Run run(CommandLine cli) {
        if (run == null) {
            run = new Run(cli.getOut(), cli.getErr());
        }
        return run;
    }

    /**
     * Runs the tool with the given arguments and output streams.
     *
     * @return the exit status
     */
    public static int run(String[] args, PrintWriter given, PrintWriter givenErr) {
        args = helpAsOption(args);
        Visible.Guarded out = Visible.guard(given);
        Visible.Guarded err = Visible.guard(givenErr);
        try (Run run = new Run(out, err)) {
            return run(args, run, given, out, err);
        }
    }

    /** {@link #run(String[], PrintWriter, PrintWriter)} in the run given. */
    private static int run(String[] args, Run run, PrintWriter given, Visible.Guarded out, Visible.Guarded err) {
        Integer plain = plainRun(args, run);
        if (plain != null) {
            return wrote(plain, given, out, err);
        }
        CommandLine cli = commandLine(args);
        ((Main) cli.getCommand()).run = run;
        cli.setOut(out);
        cli.setErr(err);
        cli.setExecutionExceptionHandler((ex, commandLine, parseResult) -> {
            if (ex instanceof BridgeFailure) {
                commandLine.getErr().println("raidctl: " + ex.getMessage());
                commandLine.getErr().flush();
                return ExitStatus.FAILURE;
            }
            throw ex;
        });
        // A usage error is one line; the command's --help has the rest.
        cli.setParameterExceptionHandler(UsageErrors::handle);
        cli.setExecutionStrategy(Main::execute);
        int status;
        try {
            status = cli.execute(args);
        } finally {
            out.flush();
            err.flush();
        }
        return wrote(status, given, out, err);
    }

    /**
     * {@code raidctl help [COMMAND...]} is {@code raidctl [COMMAND...] --help};
     * a word that names no command is left to be refused as one.
     */
    static String[] helpAsOption(String[] args) {
        if (args.length == 0 || !args[0].equals(HELP)) {
            return args;
        }
        String[] rest = Arrays.copyOfRange(args, 1, args.length);
        if (rest.length > 0 && asked(rest) == Main.class) {
            return rest;
        }
        String[] asked = Arrays.copyOf(rest, rest.length + 1);
        asked[rest.length] = "--help";
        return asked;
    }

    /** The name of the command that shows another's help. */
    private static final String HELP = "help";

    /**
     * The run's exit status, once standard output took all it was given: a
     * write that failed (a full disk, a closed pipe) makes a run that
     * answered success a failure, said on standard error. A reader that went
     * away (a pipe into head(1) or grep -q) has read what it wanted: the run
     * ends with its own status, nothing said.
     */
    static int wrote(int status, PrintWriter given, Visible.Guarded out, Visible.Guarded err) {
        if (!out.failed()) {
            return status;
        }
        if (given instanceof Console.Descriptor d && d.readerGone()) {
            return status;
        }
        String why = given instanceof Console.Descriptor d ? d.failure() : null;
        err.println("raidctl: standard output could not be written" + (why == null ? "" : " (" + why + ")")
                + ": what was printed is incomplete");
        err.flush();
        return status == 0 ? ExitStatus.FAILURE : status;
    }

    /**
     * The runs that scripts and people make most, answered without a command
     * model: {@code raidctl}, {@code raidctl show}, {@code raidctl status},
     * {@code raidctl --version} (or {@code -V}) and {@code raidctl --help}
     * (or {@code -h}, the text the build wrote, see {@link HelpText}), each
     * alone. They take no
     * option, so there is nothing to parse, and they print exactly what the
     * same run through the command model prints; building that model (the
     * commands' annotations read, their options and help made) would cost
     * more than the run's own work. Any other arguments: null, and the
     * command model runs them.
     */
    private static Integer plainRun(String[] args, Run run) {
        PrintWriter out = run.out();
        PrintWriter err = run.err();
        String only = args.length == 0 ? "show" : args.length == 1 ? args[0] : "";
        if ((only.equals("--help") || only.equals("-h"))) {
            // The help the build wrote is the one of the platform it was built on.
            return helpWidth(args) == HELP_WIDTH && !windows() && HelpText.print(Visible.guard(out).unguarded())
                    ? 0 : null;
        }
        if (!only.equals("show") && !only.equals("status") && !only.equals("--version") && !only.equals("-V")) {
            return null;
        }
        Visible.guard(out).colour(Visible.colourWanted(false));
        try {
            switch (only) {
                case "show":
                    return ShowCommand.show(run);
                case "status":
                    return StatusCommand.status(run, new Output.Script());
                default:
                    for (String line : Version.lines(run)) {
                        out.println(line);
                    }
                    return 0;
            }
        } catch (BridgeFailure failure) {
            err.println("raidctl: " + failure.getMessage());
            return ExitStatus.FAILURE;
        } finally {
            out.flush();
            err.flush();
        }
    }

    /** Width of the usage help off a terminal, so that it reads the same everywhere (and in the README). */
    static final int HELP_WIDTH = 80;

    /**
     * The width of the help a run prints: on a terminal the terminal's (60 to
     * 200 columns), elsewhere {@link #HELP_WIDTH}. The terminal is asked only
     * when the arguments ask for help.
     */
    static int helpWidth(String[] args) {
        if (args == null || System.console() == null
                || Arrays.stream(args).noneMatch(a -> a.equals("--help") || a.equals("-h"))) {
            return HELP_WIDTH;
        }
        return Math.max(60, Math.min(200, Terminal.columns()));
    }

    /**
     * The command line of the tool with every command built: what the
     * manual page and the completion are written from.
     *
     * @return a new command line
     */
    public static CommandLine commandLine() {
        return commandLine(null);
    }

    /**
     * The command line that runs {@code args}: only the command they name is
     * built (with its own subcommands); every other command is there by its
     * name, aliases and description alone, which is all the top-level help,
     * a usage error's suggestions and the parser need of it. Building a
     * command's model (its options, their types and help) is most of what
     * the tool's start-up costs, so a run pays for one. When the command
     * asked for cannot be told from the arguments without parsing them (an
     * {@code @file} of arguments, {@code --}, or no known command name before
     * the first word), every command is built, as {@code commandLine()} does.
     *
     * @param args the arguments of the run, or null for every command built
     * @return a new command line
     */
    static CommandLine commandLine(String[] args) {
        Class<?> wanted = args == null ? null : asked(args);
        boolean all = args == null || wanted == Main.class;
        CommandLine cli = new CommandLine(new Main());
        for (Class<?> command : COMMANDS) {
            if (all || command == wanted) {
                cli.addSubcommand(new CommandLine(command));
            } else {
                cli.addSubcommand(standIn(command));
            }
        }
        // Listed last; run() turns `help COMMAND` into `COMMAND --help`.
        CommandSpec help = CommandSpec.create().name(HELP);
        help.usageMessage().description("Shows the help of a command: 'raidctl help COMMAND' is 'raidctl"
                + " COMMAND --help' (and 'raidctl help' is 'raidctl --help').");
        help.addPositional(CommandLine.Model.PositionalParamSpec.builder().paramLabel("COMMAND").arity("0..*")
                .description("the command (and subcommand) whose help to show").build());
        cli.addSubcommand(new CommandLine(help));
        Ids.register(cli);
        int width = helpWidth(args);
        cli.setUsageHelpWidth(width);
        cli.getCommandSpec().usageMessage().footer(footer(width).toArray(new String[0]));
        if (args != null && Arrays.asList(args).contains("--no-color")) {
            cli.setColorScheme(CommandLine.Help.defaultColorScheme(CommandLine.Help.Ansi.OFF));
        }
        return cli;
    }

    /**
     * The command {@code args} ask for: the class of the first word that is
     * not an option when it names a command; null when there is none (the
     * root alone runs: show, --help, --version); {@code Main.class} when it
     * cannot be told without parsing (every command is built then).
     */
    private static Class<?> asked(String[] args) {
        for (String arg : args) {
            if (arg.startsWith("@") || arg.equals("--")) {
                return Main.class;
            }
            if (arg.startsWith("-")) {
                continue; // the top level's options take no value
            }
            for (Class<?> command : COMMANDS) {
                Command about = command.getAnnotation(Command.class);
                if (about.name().equals(arg) || Arrays.asList(about.aliases()).contains(arg)) {
                    return command;
                }
            }
            return Main.class;
        }
        return null;
    }

    /** A command by its name, aliases and description only, as the top-level help lists it. */
    private static CommandLine standIn(Class<?> command) {
        Command about = command.getAnnotation(Command.class);
        CommandSpec spec = CommandSpec.create().name(about.name()).aliases(about.aliases());
        spec.usageMessage().description(about.description()).header(about.header()).hidden(about.hidden());
        return new CommandLine(spec);
    }

    /**
     * The top-level help's closing sections: each a heading line ending in
     * ':' and its indented lines. The manual page turns them into sections.
     */
    static List<String> footer() {
        return footer(HELP_WIDTH);
    }

    /** {@link #footer()} for help {@code width} columns wide. */
    static List<String> footer(int width) {
        String levels = Arrays.stream(RaidLevel.values()).map(RaidLevel::userName).collect(Collectors.joining(", "));
        List<String> lines = new ArrayList<>();
        lines.add("");
        lines.add("Arguments:");
        wrap(lines, "  ", "Every command names its objects the same way: -c/--controller C (a controller index),"
                + " -d/--logical-drive LD, -p/--physical-drive D, -e/--extent E (an extent position), all as"
                + " 'raidctl show' lists them; each is a number. Every command also takes them as arguments,"
                + " C first, for what the options leave out: 'patrol start 0 5' is 'patrol start -c 0 -p 5',"
                + " 'ld show 0 1' is 'ld show -c 0 -d 1'."
                + " RAID levels: " + levels + ". Every command has --help.", width);
        wrap(lines, "  ", "Sizes (create --size, extent split --offset) are a whole or decimal number and a unit"
                + " in any letter case: none or B bytes; kB, MB, GB, TB powers of 1000 (100GB is"
                + " 100 000 000 000 bytes); KiB, MiB, GiB, TiB powers of 1024, also written K, M, G, T (400G"
                + " is 400 GiB); s 512-byte sectors. Array sizes are shown in binary units (GiB, TiB), drive"
                + " sizes in decimal units (GB, TB) as drive labels give them.", width);
        lines.add("");
        lines.add("Confirmation:");
        wrap(lines, "  ", "What loses data or redundancy asks first on a terminal, saying what it risks: delete, a"
                + " migration to a level that survives fewer failed drives (RAID 1 to 0, 6 to 5), freeing a spare"
                + " extent, a write-back cache on a controller without a battery (create, set), turning"
                + " auto-rebuild or smart off (configure). Off a terminal (scripts) it needs --yes; without it:"
                + " exit 2, nothing changed.", width);
        lines.add("");
        lines.add("Text from the machine:");
        wrap(lines, "  ", "Names, models, serial numbers, firmware and event texts are shown as the controller"
                + " holds them, but for the characters that would steer a terminal: C0 and C1 control characters"
                + " (ESC, line breaks, tabs), DEL and the bidirectional controls (U+202A to U+202E, U+2066 to"
                + " U+2069, U+200E, U+200F, U+061C; and U+2028, U+2029) are written \\uXXXX (ESC is \\u001b),"
                + " a backslash \\\\. --json keeps the exact text. Everything is printed in UTF-8, whatever the"
                + " locale; a name the console cannot take exactly as typed is refused.", width);
        lines.add("");
        lines.add("Exit status:");
        wrap(lines, "  ", "0 done; 1 the RAID library or the bridge refused (the result code and its meaning"
                + " are printed); 2 a usage error: an unknown command, option, controller, drive, extent or"
                + " RAID level, too few drives for the level, or a size that does not fit. Arguments are"
                + " checked before anything is changed: after a usage error the machine is as it was.", width);
        wrap(lines, "  ", "status: a bit mask: 0 healthy, 1 degraded (redundancy reduced, a drive failed, no"
                + " spare left where one was configured, a sensor out of its limits), 2 an array offline or"
                + " failed, 4 something could not be read; several at once add up (5: degraded and something"
                + " unreadable). status --nagios: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.", width);
        lines.add("");
        lines.add("Environment (the simulating RAID library):");
        String pad = "                  ";
        lines.add("  VORMEX_STATE    the state file that keeps the simulated machine from one");
        if (windows()) {
            // raidctl.cmd's default; cmd.exe has no variable that is set but empty.
            wrap(lines, pad, "run to the next; unset: %LOCALAPPDATA%\\vormex\\machine.json", width);
        } else {
            wrap(lines, pad, "run to the next; unset: $XDG_STATE_HOME/vormex/machine.json, else"
                    + " ~/.local/state/vormex/machine.json; set but empty: a machine that lasts only as long as"
                    + " this run", width);
        }
        lines.add("  VORMEX_MACHINE  the machine description a new state file is made from");
        lines.add("  VORMEX_CLOCK    'frozen', or milliseconds since 1970: the machine's clock");
        // picocli reads footer lines as format strings.
        lines.replaceAll(line -> line.replace("%", "%%"));
        return lines;
    }

    /** Whether this JVM runs on Windows, where the launcher keeps its machine elsewhere. */
    static boolean windows() {
        return System.getProperty("os.name", "").startsWith("Windows");
    }

    /** Adds {@code text} to {@code lines} in lines of at most {@code width} columns, each indented. */
    private static void wrap(List<String> lines, String indent, String text, int width) {
        StringBuilder line = new StringBuilder(indent);
        for (String word : text.split(" ")) {
            if (line.length() > indent.length() && line.length() + 1 + word.length() > width) {
                lines.add(line.toString());
                line.setLength(0);
                line.append(indent);
            }
            if (line.length() > indent.length()) {
                line.append(' ');
            }
            line.append(word);
        }
        lines.add(line.toString());
    }

    /** Runs the command: a change command under --json through its document, any other as it is. */
    private static int execute(ParseResult parsed) {
        boolean asJson = false;
        boolean version = false;
        boolean help = false;
        boolean noColor = false;
        CommandLine last = parsed.commandSpec().commandLine();
        for (ParseResult p = parsed; p != null; p = p.subcommand()) {
            asJson |= p.hasMatchedOption("--json");
            version |= p.isVersionHelpRequested();
            help |= p.isUsageHelpRequested();
            noColor |= p.hasMatchedOption("--no-color");
            last = p.commandSpec().commandLine();
        }
        CommandLine top = parsed.commandSpec().commandLine();
        Run run = Run.of(parsed.commandSpec());
        if (top.getOut() instanceof Visible.Guarded guarded) {
            guarded.colour(!asJson && Visible.colourWanted(noColor));
            if (help && !asJson) {
                // The help is the console's own text, in picocli's colours on a terminal.
                top.setOut(guarded.unguarded());
                try {
                    return new CommandLine.RunLast().execute(parsed);
                } finally {
                    top.setOut(guarded);
                }
            }
        }
        if (asJson && version) {
            PrintWriter out = parsed.commandSpec().commandLine().getOut();
            out.println(Json.write(Version.document(run)));
            out.flush();
            return 0;
        }
        run.mode(asJson ? Run.Mode.JSON : scripted(parsed) ? Run.Mode.SCRIPT : Run.Mode.TEXT);
        if (asJson && Changes.isChange(last)) {
            return Changes.execute(run, parsed, last);
        }
        return new CommandLine.RunLast().execute(parsed);
    }

    /** Whether the run asks for script records (-t SEP or --export). */
    private static boolean scripted(ParseResult parsed) {
        for (ParseResult p = parsed; p != null; p = p.subcommand()) {
            if (p.hasMatchedOption("--separator") || p.hasMatchedOption("--export")) {
                return true;
            }
        }
        return false;
    }

    public static void main(String[] args) {
        System.exit(run(args, Console.Descriptor.stdout(), Console.Descriptor.stderr()));
    }
}
