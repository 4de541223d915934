package com.kelvora.raidctl.render;

import java.io.FilterWriter;
import java.io.IOException;
import java.io.PrintWriter;
import java.io.Writer;

/**
 * Text as a terminal shows it. A text from the machine (a name, a model, a
 * firmware string, an event's text) may hold characters that steer a
 * terminal instead of being shown: C0 controls (ESC starts the sequences
 * that move the cursor, clear the screen, retitle the window or plant a
 * hyperlink; a line break starts a line that looks like the console's own),
 * DEL, C1 controls (U+0080 to U+009F, which some terminals read as ESC
 * sequences too), and the bidirectional controls (U+202A to U+202E, U+2066
 * to U+2069, U+200E, U+200F, U+061C) that reverse the order of what follows
 * on the line, as well as U+2028 and U+2029, which some terminals take for
 * line breaks. Text and script output show each such character as
 * {@code \\uXXXX} (ESC as {@code \\u001b}, a line break as {@code \\u000a}) and
 * a backslash of the text as {@code \\\\}; JSON keeps the exact text, escaped
 * the same way as JSON does.
 */
public final class Visible {
    private Visible() {
    }

    /** Marks in the console's own text: from here red, from here yellow, from here plain again. */
    public static final char RED = '\uE000';
    public static final char YELLOW = '\uE001';
    public static final char PLAIN = '\uE002';

    /**
     * Whether the character steers a terminal instead of being shown (the
     * console's colour marks among them: a text from the machine holding
     * one shows it escaped).
     */
    public static boolean steers(int c) {
        return c >= RED && c <= PLAIN || c < 0x20 || c >= 0x7F && c <= 0x9F || c == 0x061C || c == 0x200E || c == 0x200F
                || c >= 0x202A && c <= 0x202E || c >= 0x2066 && c <= 0x2069 || c == 0x2028 || c == 0x2029;
    }

    /** A text from the machine as text output shows it: steering characters and backslashes escaped. */
    public static String text(String text) {
        if (text == null) {
            return "";
        }
        StringBuilder out = null;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            boolean escape = c == '\\' || steers(c) || unpaired(text, i);
            if (escape && out == null) {
                out = new StringBuilder(text.length() + 16).append(text, 0, i);
            }
            if (out != null) {
                if (c == '\\') {
                    out.append("\\\\");
                } else if (escape) {
                    out.append(unicode(c));
                } else {
                    out.append(c);
                }
            }
        }
        return out == null ? text : out.toString();
    }

    /** The text with its steering characters escaped, its backslashes as they are. */
    public static String controls(String text) {
        StringBuilder out = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            out.append(steers(c) || unpaired(text, i) ? unicode(c) : String.valueOf(c));
        }
        return out.toString();
    }

    /** {@code \\uXXXX} for one character. */
    public static String unicode(char c) {
        return String.format("\\u%04x", (int) c);
    }

    /** Whether the char at {@code i} is half of a surrogate pair whose other half is not there. */
    public static boolean unpaired(String s, int i) {
        char c = s.charAt(i);
        if (Character.isHighSurrogate(c)) {
            return i + 1 >= s.length() || !Character.isLowSurrogate(s.charAt(i + 1));
        }
        if (Character.isLowSurrogate(c)) {
            return i == 0 || !Character.isHighSurrogate(s.charAt(i - 1));
        }
        return false;
    }

    /**
     * A state word as a terminal shows it: failed, missing and offline in red,
     * critical and degraded in yellow (where the run shows colour), anything
     * else as it is.
     */
    public static String paint(String word) {
        return switch (word) {
            case "failed", "missing", "offline" -> RED + word + PLAIN;
            case "critical", "degraded" -> YELLOW + word + PLAIN;
            default -> word;
        };
    }

    /**
     * Whether a run shows colour: on a terminal (standard input and output
     * both), unless NO_COLOR is set (not empty), TERM is "dumb" or the run
     * says --no-color.
     */
    public static boolean colourWanted(boolean noColor) {
        String no = System.getenv("NO_COLOR");
        return !noColor && System.console() != null && (no == null || no.isEmpty())
                && !"dumb".equals(System.getenv("TERM"));
    }

    /**
     * The console's standard output or error: whatever is printed through it
     * shows every steering character but the line break and the tab (which
     * the console's own lines and tab-separated records hold) as
     * {@code \\uXXXX}, as a last guard for a text from the machine that a
     * message carries. The console's own terminal sequences (watch moving the
     * cursor back over its lines, colours) go through {@link #raw}.
     */
    public static final class Guarded extends PrintWriter {
        private final PrintWriter target;
        private final Filter filter;

        public Guarded(PrintWriter target) {
            this(target, new Filter(target));
        }

        private Guarded(PrintWriter target, Filter filter) {
            super(filter, false);
            this.target = target;
            this.filter = filter;
        }

        /** Shows the colour marks as colours, or leaves them out. */
        public void colour(boolean shown) {
            flush();
            filter.colour = shown;
        }

        /** The writer under the guard: for the console's own texts (its help) alone. */
        public PrintWriter unguarded() {
            flush();
            return target;
        }

        /** Writes {@code sequence} as it is: the console's own terminal control. */
        public void raw(String sequence) {
            flush();
            target.print(sequence);
        }

        @Override
        public void println() {
            flush();
            target.println();
        }

        /** Whether writing failed (a full disk, a closed pipe) at any time so far. */
        public boolean failed() {
            flush();
            return target.checkError();
        }

        @Override
        public boolean checkError() {
            return failed();
        }
    }

    /** Writes {@code sequence} unescaped where {@code out} guards its text, else as it is. */
    public static void raw(PrintWriter out, String sequence) {
        if (out instanceof Guarded g) {
            g.raw(sequence);
        } else {
            out.print(sequence);
        }
    }

    /** {@code out} guarded, once. */
    public static Guarded guard(PrintWriter out) {
        return out instanceof Guarded g ? g : new Guarded(out);
    }

    /** Where lines end in CR LF, the CR of the console's own line ends passes. */
    private static final boolean CR_ENDS_LINES = System.lineSeparator().indexOf('\r') >= 0;

    private static boolean passes(int c) {
        return c == '\n' || c == '\t' || c == '\r' && CR_ENDS_LINES || !steers(c);
    }

    private static final class Filter extends FilterWriter {
        boolean colour;

        public Filter(Writer out) {
            super(out);
        }

        /** The terminal sequence of a colour mark, "" when colours are not shown; null for any other character. */
        private String mark(int c) {
            if (c < RED || c > PLAIN) {
                return null;
            }
            return !colour ? "" : c == RED ? "\033[31m" : c == YELLOW ? "\033[33m" : "\033[0m";
        }

        @Override
        public void write(int c) throws IOException {
            String mark = mark(c);
            if (mark != null) {
                out.write(mark);
            } else if (!passes(c)) {
                out.write(unicode((char) c));
            } else {
                out.write(c);
            }
        }

        @Override
        public void write(char[] chars, int offset, int length) throws IOException {
            int from = offset;
            int end = offset + length;
            for (int i = offset; i < end; i++) {
                char c = chars[i];
                String mark = mark(c);
                if (mark != null || !passes(c)) {
                    out.write(chars, from, i - from);
                    out.write(mark != null ? mark : unicode(c));
                    from = i + 1;
                }
            }
            out.write(chars, from, end - from);
        }

        @Override
        public void write(String s, int offset, int length) throws IOException {
            write(s.toCharArray(), offset, length);
        }
    }
}
