package com.kelvora.raidctl;

import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.ExitStatus;
import com.kelvora.raidctl.render.Json;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.List;
import java.util.Map;

import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Model.OptionSpec;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.UnmatchedArgumentException;

/**
 * How a usage error is told: one line on standard error, "raidctl: " and
 * what is wrong, an unknown command, option or key with the nearest known
 * one, and once where the command's help is; under {@code --json} also the
 * error document on standard output. Exit status 2, nothing changed.
 */
final class UsageErrors {
    private UsageErrors() {
    }

    /** picocli's handler of a usage error found on the command line or by a command. */
    static int handle(ParameterException ex, String[] arguments) {
        CommandLine where = ex.getCommandLine();
        where.getErr().println("raidctl: " + message(ex));
        where.getErr().flush();
        if (Arrays.asList(arguments).contains("--json")) {
            where.getOut().println(Json.write(document(ex)));
            where.getOut().flush();
        }
        return ExitStatus.USAGE;
    }

    /** The document of a run that ended in this usage error. */
    static Map<String, Object> document(ParameterException ex) {
        String command = Changes.name(ex.getCommandLine().getCommandSpec());
        return Documents.document(command, Documents.error(command, -1, what(ex), ExitStatus.USAGE));
    }

    /** picocli's words for a value that its option's or argument's type did not read. */
    private static final java.util.regex.Pattern INVALID = java.util.regex.Pattern.compile(
            "Invalid value for (?:option '([^']+)'|positional parameter at index [^ ]+ \\([^)]*\\)): (.*)");

    /** The error as its line says it: what is wrong, the nearest known word, and the help to see. */
    static String message(ParameterException ex) {
        return seeHelp(what(ex), ex.getCommandLine().getCommandSpec());
    }

    /** What is wrong, with the nearest known word: the message without the help to see. */
    static String what(ParameterException ex) {
        CommandLine where = ex.getCommandLine();
        CommandSpec spec = where.getCommandSpec();
        String message = ex.getMessage().replace(System.lineSeparator(), " ").trim();
        // A value its type does not read: what the type says, after the option's name (not picocli's frame).
        java.util.regex.Matcher invalid = INVALID.matcher(message);
        if (invalid.matches()) {
            message = (invalid.group(1) != null ? invalid.group(1) + ": " : "") + invalid.group(2);
        }
        if (ex instanceof UnmatchedArgumentException unmatched && !unmatched.getUnmatched().isEmpty()) {
            String given = unmatched.getUnmatched().get(0);
            if (given.startsWith("-")) {
                String option = given.contains("=") ? given.substring(0, given.indexOf('=')) : given;
                List<String> names = new ArrayList<>();
                for (OptionSpec o : spec.options()) {
                    names.addAll(Arrays.asList(o.names()));
                }
                message = "unknown option '" + option + "'" + nearest(option, names);
            } else if (!spec.subcommands().isEmpty()) {
                message = "unknown command '" + given + "'" + nearest(given, spec.subcommands().keySet());
            } else {
                message = "unexpected argument '" + given + "'";
            }
        }
        return message;
    }

    /** The message with one "see ... --help" at its end. */
    static String seeHelp(String message, CommandSpec spec) {
        return message.contains("--help'") ? message : message + " (see '" + spec.qualifiedName() + " --help')";
    }

    /**
     * ": did you mean 'X'?" for the known words nearest to {@code given},
     * within two edits (a letter added, left out, changed, or two swapped),
     * fewer for a short word; "" when none is that near.
     */
    static String nearest(String given, Collection<String> known) {
        int most = Math.min(2, Math.max(1, given.length() / 3));
        int best = most + 1;
        List<String> nearest = new ArrayList<>();
        for (String k : known) {
            int d = distance(given.toLowerCase(java.util.Locale.ROOT), k.toLowerCase(java.util.Locale.ROOT));
            if (d < best) {
                best = d;
                nearest.clear();
            }
            if (d == best && !nearest.contains(k)) {
                nearest.add(k);
            }
        }
        if (best > most || nearest.isEmpty()) {
            return "";
        }
        return ": did you mean '" + String.join("' or '", nearest) + "'?";
    }

    /** Edits from one word to the other: letters added, left out or changed, and neighbours swapped. */
    static int distance(String a, String b) {
        int[][] d = new int[a.length() + 1][b.length() + 1];
        for (int i = 0; i <= a.length(); i++) {
            d[i][0] = i;
        }
        for (int j = 0; j <= b.length(); j++) {
            d[0][j] = j;
        }
        for (int i = 1; i <= a.length(); i++) {
            for (int j = 1; j <= b.length(); j++) {
                int cost = a.charAt(i - 1) == b.charAt(j - 1) ? 0 : 1;
                d[i][j] = Math.min(Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1), d[i - 1][j - 1] + cost);
                if (i > 1 && j > 1 && a.charAt(i - 1) == b.charAt(j - 2) && a.charAt(i - 2) == b.charAt(j - 1)) {
                    d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
                }
            }
        }
        return d[a.length()][b.length()];
    }
}
