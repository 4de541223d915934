package com.kelvora.raidctl.render;

import java.io.PrintWriter;
import java.util.List;
import java.util.Map;

/**
 * Prints an indented tree: headings, name/value fields aligned under them,
 * and tables.
 * Every text is shown as {@link Visible#text} shows it: a name from the
 * machine cannot steer the terminal.
 */
public final class Outline {
    private static final String STEP = "  ";

    private final PrintWriter out;

    public Outline(PrintWriter out) {
        this.out = out;
    }

    /** Prints a heading at the given depth (0 is the left margin). */
    public void heading(int depth, String text) {
        out.println(STEP.repeat(depth) + Visible.text(text));
    }

    /** Prints fields at the given depth, their values lined up in one column. */
    public void fields(int depth, Map<String, String> fields) {
        int width = 0;
        for (String name : fields.keySet()) {
            width = Math.max(width, name.length());
        }
        for (Map.Entry<String, String> field : fields.entrySet()) {
            String label = field.getKey() + ":";
            out.println(STEP.repeat(depth) + label + " ".repeat(width + 2 - label.length())
                    + shown(field.getKey(), Visible.text(field.getValue())));
        }
    }

    /**
     * A field's value as shown: a status in its colour ({@link Visible#paint}),
     * failed and missing members marked in red.
     */
    private static String shown(String key, String value) {
        if (key.equals("status")) {
            return Visible.paint(value);
        }
        if (key.equals("members") || key.equals("extents")) {
            return value.replace("(failed)", "(" + Visible.paint("failed") + ")")
                    .replace("(missing)", "(" + Visible.paint("missing") + ")");
        }
        return value;
    }

    /**
     * Prints rows as a table at the given depth: every column but the last
     * padded to its widest cell, two blanks between columns.
     */
    public void table(int depth, List<String[]> rows) {
        rows = rows.stream().<String[]>map(row -> java.util.Arrays.stream(row).map(Visible::text).toArray(String[]::new))
                .toList();
        int columns = 0;
        for (String[] row : rows) {
            columns = Math.max(columns, row.length);
        }
        int[] widths = new int[columns];
        for (String[] row : rows) {
            for (int i = 0; i < row.length; i++) {
                widths[i] = Math.max(widths[i], row[i].length());
            }
        }
        for (String[] row : rows) {
            StringBuilder line = new StringBuilder(STEP.repeat(depth));
            for (int i = 0; i < row.length; i++) {
                line.append(row[i]);
                if (i < row.length - 1) {
                    line.append(" ".repeat(widths[i] - row[i].length() + 2));
                }
            }
            out.println(line);
        }
    }
}
