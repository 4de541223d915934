package com.kelvora.raidctl.render;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Script records as lines: with a separator one record per line, its fields
 * joined by it; for export one KEY=VALUE line per field, records apart by an
 * empty line. A record is a map of fields, nested maps and lists flattened
 * as the documents' keys and values ({@code activity_kind},
 * {@code members=10:0:online,9:0:rebuilding}).
 */
public final class ScriptLines {
    private ScriptLines() {
    }

    /** How the records are printed: joined by {@code separator}, or as KEY=VALUE lines when {@code export}. */
    public record Form(String separator, boolean export) {
    }

    /** Prints the records. */
    public static void print(PrintWriter out, Form form, List<?> records) {
        String sep = form.separator() == null ? null : form.separator().replace("\\t", "\t");
        boolean first = true;
        for (Object r : records) {
            Map<String, String> fields = new LinkedHashMap<>();
            flatten("", r, fields);
            if (form.export()) {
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
    public static String escaped(String value, String sep) {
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
    public static void flatten(String prefix, Object value, Map<String, String> out) {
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
