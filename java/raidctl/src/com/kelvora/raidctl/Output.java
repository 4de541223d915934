package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * The {@code --json} form of the read commands. While a run collects, every
 * {@link Outline} adds its headings, fields and tables to one tree instead
 * of printing them; the run prints the tree as one JSON document at its end.
 *
 * <p>Each heading becomes an object {@code {"heading": ..., "fields": {...},
 * "table": [...], "children": [...]}} (empty parts left out); the document
 * is the same shape without a heading. A table's first row names its
 * columns, and each further row becomes an object keyed by them.
 */
final class Output {
    /** Commands that print their own JSON with {@code --json} (one document per look, say). */
    interface OwnJson {
    }

    private static boolean json;
    private static Node root;
    private static final List<Node> OPEN = new ArrayList<>();

    private static final class Node {
        final String heading;
        final Map<String, String> fields = new LinkedHashMap<>();
        final List<Map<String, String>> table = new ArrayList<>();
        final List<Node> children = new ArrayList<>();

        Node(String heading) {
            this.heading = heading;
        }

        Map<String, Object> asJson() {
            Map<String, Object> m = new LinkedHashMap<>();
            if (heading != null) {
                m.put("heading", heading);
            }
            if (!fields.isEmpty()) {
                m.put("fields", fields);
            }
            if (!table.isEmpty()) {
                m.put("table", table);
            }
            if (!children.isEmpty()) {
                List<Object> list = new ArrayList<>();
                children.forEach(c -> list.add(c.asJson()));
                m.put("children", list);
            }
            return m;
        }
    }

    private Output() {
    }

    /** Whether this run answers in JSON. */
    static boolean json() {
        return json;
    }

    /** Starts a run: with {@code asJson}, read commands collect what they show. */
    static void begin(boolean asJson, boolean collect) {
        json = asJson;
        root = asJson && collect ? new Node(null) : null;
        OPEN.clear();
    }

    static boolean collecting() {
        return root != null;
    }

    /** The collected document, and the end of the run's collecting. */
    static String end() {
        String text = root != null ? Json.write(root.asJson()) : null;
        root = null;
        OPEN.clear();
        return text;
    }

    private static Node under(int depth) {
        Node parent = root;
        for (int d = Math.min(depth, OPEN.size()) - 1; d >= 0; d--) {
            if (OPEN.get(d) != null) {
                parent = OPEN.get(d);
                break;
            }
        }
        return parent;
    }

    static void heading(int depth, String text) {
        Node node = new Node(text);
        under(depth).children.add(node);
        while (OPEN.size() > depth) {
            OPEN.remove(OPEN.size() - 1);
        }
        while (OPEN.size() < depth) {
            OPEN.add(null);
        }
        OPEN.add(node);
    }

    static void fields(int depth, Map<String, String> fields) {
        under(depth).fields.putAll(fields);
    }

    static void table(int depth, List<String[]> rows) {
        if (rows.isEmpty()) {
            return;
        }
        String[] columns = rows.get(0);
        Node node = under(depth);
        for (String[] row : rows.subList(1, rows.size())) {
            Map<String, String> m = new LinkedHashMap<>();
            for (int i = 0; i < row.length; i++) {
                m.put(i < columns.length ? columns[i].toLowerCase(Locale.ROOT) : "column " + (i + 1), row[i]);
            }
            node.table.add(m);
        }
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
