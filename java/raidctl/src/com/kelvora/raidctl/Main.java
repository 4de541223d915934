package com.kelvora.raidctl;

import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.Charset;
import java.util.concurrent.Callable;

import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * Entry point of the {@code raidctl} console tool. Without a subcommand it
 * does what {@code raidctl show} does.
 *
 * <p>Exit status: 0 on success, 1 when the RAID library reported a failure,
 * 2 for a usage error.
 */
@Command(name = "raidctl",
        mixinStandardHelpOptions = true,
        versionProvider = Main.Version.class,
        description = "Shows and changes the RAID subsystems, controllers, their event logs and settings, physical drives, extents"
                + " and enclosures of this machine.%n"
                + "Without a command, runs 'show'.",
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
        })
public final class Main implements Callable<Integer> {
    /** Exit status when the RAID library reported a failure. */
    public static final int EXIT_FAILURE = 1;

    @Spec
    private CommandSpec spec;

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
        try {
            return cli.execute(args);
        } finally {
            out.flush();
            err.flush();
        }
    }

    public static void main(String[] args) {
        Charset charset = Console.charset();
        PrintWriter out = new PrintWriter(new OutputStreamWriter(System.out, charset), true);
        PrintWriter err = new PrintWriter(new OutputStreamWriter(System.err, charset), true);
        System.exit(run(args, out, err));
    }

    /** Reports the tool's version and the Java runtime it runs on. */
    static final class Version implements CommandLine.IVersionProvider {
        static final String NUMBER = "0.1.0";

        @Override
        public String[] getVersion() {
            return new String[] {
                    "raidctl " + NUMBER,
                    "Java " + System.getProperty("java.version") + " (" + System.getProperty("java.vm.name") + ")",
            };
        }
    }
}
