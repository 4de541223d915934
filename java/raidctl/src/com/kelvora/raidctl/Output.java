package com.kelvora.raidctl;

import com.kelvora.raidctl.render.ScriptLines;
import java.io.PrintWriter;
import java.util.List;

/**
 * The options of a run's script records ({@link Script}); whether a run
 * prints text, JSON or records is its {@link Run#mode()}.
 */
final class Output {
    private Output() {
    }

    /**
     * The script-friendly listings beside {@code --json}: with
     * {@code -t SEP} one record per line, its fields joined by SEP; with
     * {@code --export} one KEY=VALUE line per field, records apart by an
     * empty line. Either way no header, and the fields and values of the
     * JSON document: raw numbers, lower-case words, sizes in bytes, empty
     * for null; the fields in the document's key order, a nested object's
     * keys joined to its own by '_' ({@code activity_kind}), a list's entries
     * joined by ',' and an entry's values by ':' ({@code members=10:0:online,9:0:rebuilding}).
     */
    static final class Script {
        @picocli.CommandLine.Option(names = {"-t", "--separator"}, paramLabel = "SEP",
                description = "Print one record per line, its fields joined by SEP (\\t for a tab), without"
                        + " a header, in the fields' order of --json (nested keys joined by '_'; a list's entries"
                        + " by ',', an entry's values by ':'); inside a value SEP is written \\SEP, a backslash"
                        + " \\\\ and a control character \\uXXXX (a line break \\u000a).")
        String separator;

        @picocli.CommandLine.Option(names = "--export",
                description = "Print each record as KEY=VALUE lines (keys in capitals, values quoted for the"
                        + " shell where needed, a control character written \\uXXXX), records apart by an empty"
                        + " line.")
        boolean export;

        /** Whether this run prints a script listing. */
        boolean active() {
            return separator != null || export;
        }

        /** How the records are printed: the separator (null for --export) or KEY=VALUE lines. */
        ScriptLines.Form form() {
            return new ScriptLines.Form(separator, export);
        }

        /** Prints the records. */
        void print(PrintWriter out, List<?> records) {
            ScriptLines.print(out, form(), records);
        }
    }
}
