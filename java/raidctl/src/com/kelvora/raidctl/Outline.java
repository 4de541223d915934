package com.kelvora.raidctl;

import java.io.PrintWriter;
import java.util.Map;

/** Prints an indented tree: headings, and name/value fields aligned under them. */
final class Outline {
    private static final String STEP = "  ";

    private final PrintWriter out;

    Outline(PrintWriter out) {
        this.out = out;
    }

    /** Prints a heading at the given depth (0 is the left margin). */
    void heading(int depth, String text) {
        out.println(STEP.repeat(depth) + text);
    }

    /** Prints fields at the given depth, their values lined up in one column. */
    void fields(int depth, Map<String, String> fields) {
        int width = 0;
        for (String name : fields.keySet()) {
            width = Math.max(width, name.length());
        }
        for (Map.Entry<String, String> field : fields.entrySet()) {
            String label = field.getKey() + ":";
            out.println(STEP.repeat(depth) + label + " ".repeat(width + 2 - label.length()) + field.getValue());
        }
    }
}
