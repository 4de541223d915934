package com.kelvora.raidctl;

import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.io.Writer;
import java.nio.charset.Charset;
import java.util.concurrent.Callable;

import com.kelvora.raid.Host;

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
 * own (0 healthy, 1 degraded, 2 offline, 4 unreadable). With {@code --json} the
 * read commands print one JSON document (see {@link Output}).
 */
@Command(name = "raidctl",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Shows and changes the RAID subsystems, controllers, their event logs and settings, physical drives, extents"
                + " and enclosures of this machine.%n"
                + "Without a command, runs 'show'.",
        footer = {"",
                "Environment (the simulating RAID library):",
                "  VORMEX_STATE    the state file that keeps the simulated machine from one run to the",
                "                  next; unset: $XDG_STATE_HOME/vormex/machine.json, else",
                "                  ~/.local/state/vormex/machine.json; set but empty: a machine that",
                "                  lasts only as long as this run",
                "  VORMEX_MACHINE  the machine description a new state file is made from",
                "  VORMEX_CLOCK    'frozen', or milliseconds since 1970: the machine's clock"},
        // One line per command; each command is a class of its own in this package.
        subcommands = {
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
                // The array commands also at the top: raidctl create, delete, start ...
                LogicalDriveCommand.Create.class,
                LogicalDriveCommand.Delete.class,
                LogicalDriveCommand.Set.class,
                LogicalDriveCommand.Start.class,
                LogicalDriveCommand.Pause.class,
                LogicalDriveCommand.Resume.class,
                LogicalDriveCommand.Stop.class,
        })
public final class Main implements Callable<Integer>, Output.OwnJson {
    /** Exit status when the RAID library reported a failure. */
    public static final int EXIT_FAILURE = 1;
    /** Exit status of a usage error: an unknown command, option, controller, drive, level or size. */
    public static final int EXIT_USAGE = 2;

    @Spec
    private CommandSpec spec;

    @Option(names = "--json", scope = ScopeType.INHERIT,
            description = "Print what is read as one JSON document of data, for scripts (also on an error;"
                    + " raidctl.schema.json describes it).")
    private boolean json;

    @Override
    public Integer call() {
        CommandLine cli = spec.commandLine();
        return ShowCommand.show(cli.getOut(), cli.getErr());
    }

    /**
     * Runs the tool with the given arguments and output streams.
     *
     * @return the exit status
     */
    public static int run(String[] args, PrintWriter out, PrintWriter err) {
        CommandLine cli = new CommandLine(new Main());
        cli.setOut(out);
        cli.setErr(err);
        cli.setExecutionExceptionHandler((ex, commandLine, parseResult) -> {
            if (ex instanceof BridgeFailure) {
                commandLine.getErr().println("raidctl: " + ex.getMessage());
                commandLine.getErr().flush();
                return EXIT_FAILURE;
            }
            throw ex;
        });
        // A usage error is one line; the command's --help has the rest.
        cli.setParameterExceptionHandler((ex, given) -> {
            CommandLine where = ex.getCommandLine();
            where.getErr().println("raidctl: " + ex.getMessage().replace(System.lineSeparator(), " ").trim()
                    + " (see '" + where.getCommandSpec().qualifiedName() + " --help')");
            where.getErr().flush();
            return EXIT_USAGE;
        });
        cli.setExecutionStrategy(Main::execute);
        try {
            return cli.execute(args);
        } finally {
            out.flush();
            err.flush();
        }
    }

    /** Runs the command; with --json a read command's outline is collected and printed as JSON. */
    private static int execute(ParseResult parsed) {
        boolean asJson = false;
        CommandLine last = parsed.commandSpec().commandLine();
        for (ParseResult p = parsed; p != null; p = p.subcommand()) {
            asJson |= p.hasMatchedOption("--json");
            last = p.commandSpec().commandLine();
        }
        boolean own = last.getCommand() instanceof Output.OwnJson;
        Output.begin(asJson, !own);
        if (!asJson || own) {
            return new CommandLine.RunLast().execute(parsed);
        }
        CommandLine root = parsed.commandSpec().commandLine();
        PrintWriter out = root.getOut();
        root.setOut(new PrintWriter(Writer.nullWriter()));
        try {
            int status = new CommandLine.RunLast().execute(parsed);
            out.println(Output.end());
            return status;
        } finally {
            Output.end();
            root.setOut(out);
            out.flush();
        }
    }

    public static void main(String[] args) {
        Charset charset = Console.charset();
        PrintWriter out = new PrintWriter(new OutputStreamWriter(System.out, charset), true);
        PrintWriter err = new PrintWriter(new OutputStreamWriter(System.err, charset), true);
        System.exit(run(args, out, err));
    }

    /** Reports the tool's version, the bridge's, and the Java runtime it runs on. */
    static final class Version implements CommandLine.IVersionProvider {
        @Override
        public String[] getVersion() {
            String own = Main.class.getPackage().getImplementationVersion();
            String bridge;
            try {
                Host.requireBridge();
                bridge = "bridge " + Host.bridgeVersion() + ", peer classes " + orUnknown(Host.version());
            } catch (LinkageError missing) {
                bridge = "bridge not loaded: " + missing.getMessage();
            }
            return new String[] {
                    "raidctl " + orUnknown(own),
                    bridge,
                    "Java " + System.getProperty("java.version") + " (" + System.getProperty("java.vm.name") + ")",
            };
        }

        private static String orUnknown(String version) {
            return version == null ? "(unknown: not run from its jar)" : version;
        }
    }
}
