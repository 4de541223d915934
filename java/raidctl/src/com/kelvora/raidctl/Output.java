package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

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

        /** Prints the records. */
        void print(PrintWriter out, List<?> records) {
            String sep = separator == null ? null : separator.replace("\\t", "\t");
            boolean first = true;
            for (Object r : records) {
                Map<String, String> fields = new LinkedHashMap<>();
                flatten("", r, fields);
                if (export) {
                    if (!first) {
                        out.println();
                    }
                    fields.forEach((k, v) -> out.println(k.toUpperCase(Locale.ROOT) + "=" + quoted(v)));
                } else {
                    List<String> values = new ArrayList<>();
                    fields.values().forEach(v -> values.add(escaped(v, sep)));
                    out.println(String.join(sep, values));
                }
                first = false;
            }
            out.flush();
        }

        /** A value of a -t record: backslashes doubled, controls as \\uXXXX, the separator after a backslash. */
        static String escaped(String value, String sep) {
            String v = Visible.text(value);
            return sep.isEmpty() || sep.contains("\\") ? v : v.replace(sep, "\\" + sep);
        }

        private static String quoted(String value) {
            String v = Visible.controls(value);
            if (v.matches("[A-Za-z0-9_.,:/+@%-]*")) {
                return v;
            }
            return "'" + v.replace("'", "'\\''") + "'";
        }

        /**
         * A value as fields: a map's keys below {@code prefix}; a list one
         * field, its values joined by ',' and the values of an object in it
         * by ':' (members "10:0:online,9:0:rebuilding").
         */
        static void flatten(String prefix, Object value, Map<String, String> out) {
            if (value instanceof Map<?, ?> map) {
                for (Map.Entry<?, ?> e : map.entrySet()) {
                    flatten(prefix + e.getKey() + (e.getValue() instanceof Map<?, ?> ? "_" : ""), e.getValue(), out);
                }
            } else if (value instanceof List<?> list) {
                List<String> items = new ArrayList<>();
                for (Object item : list) {
                    Map<String, String> f = new LinkedHashMap<>();
                    flatten("", item, f);
                    items.add(String.join(":", f.values()));
                }
                out.put(prefix, String.join(",", items));
            } else {
                out.put(prefix, value == null ? "" : String.valueOf(value));
            }
        }
    }
}
