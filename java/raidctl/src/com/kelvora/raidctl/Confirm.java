package com.kelvora.raidctl;

import java.util.Locale;

import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;

/**
 * Confirmation of an action that loses data or redundancy: asked on the
 * terminal, or given beforehand with {@code --yes}. Without a terminal and
 * without {@code --yes} the action is a usage error and nothing changes.
 */
final class Confirm {
    @Option(names = {"-y", "--yes"},
            description = "Go ahead without asking; needed where there is no terminal to ask on (scripts).")
    boolean yes;

    /**
     * Returns when the action may go ahead, else throws a usage error.
     *
     * @param action what would be done, e.g. "delete logical drive 3 \"Demo\" of controller 0"
     * @param loss what it loses, e.g. "its data is lost"
     */
    static void ask(CommandSpec spec, boolean yes, String action, String loss) {
        if (yes) {
            return;
        }
        java.io.Console console = System.console();
        if (console == null) {
            throw new ParameterException(spec.commandLine(), "not done: to " + action + " (" + loss
                    + "), pass --yes; there is no terminal to ask on. Nothing changed");
        }
        String answer = console.readLine("raidctl: %s: %s. Go ahead? [y/N] ", action, loss);
        if (answer == null) {
            console.printf("%n");  // the end of input, on a line of its own
        }
        String a = answer == null ? "" : answer.trim().toLowerCase(Locale.ROOT);
        if (!a.equals("y") && !a.equals("yes")) {
            throw new ParameterException(spec.commandLine(), "not confirmed: nothing changed");
        }
    }
}
