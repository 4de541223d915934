package com.kelvora.raidctl.monitor;

import java.nio.charset.StandardCharsets;
import java.util.Base64;

/**
 * Puts texts that come from the machine (drive models, array names, event
 * texts) or from a user safely where the monitor sends them: one line of a
 * log, an argument of a program, a mail header.
 */
public final class Texts {
    private Texts() {
    }

    /**
     * The text on one line: line breaks, tabs and every other control
     * character (C0, DEL, C1, the Unicode line and paragraph separators and
     * the direction overrides) are written as visible escapes ({@code \n},
     * {@code \t}, {@code \x1b}, {@code \u202e}), a backslash as two, and a
     * lone surrogate as U+FFFD. What comes out is plain text that cannot start
     * a new log line, a new header or a terminal sequence.
     *
     * @param text any text, or null (read as empty)
     * @return the text on one line
     */
    public static String oneLine(String text) {
        if (text == null) {
            return "";
        }
        StringBuilder out = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (Character.isHighSurrogate(c) && i + 1 < text.length() && Character.isLowSurrogate(text.charAt(i + 1))) {
                out.append(c).append(text.charAt(++i));
            } else if (Character.isSurrogate(c)) {
                out.append('\uFFFD');
            } else if (c == '\\') {
                out.append("\\\\");
            } else if (c == '\n') {
                out.append("\\n");
            } else if (c == '\r') {
                out.append("\\r");
            } else if (c == '\t') {
                out.append("\\t");
            } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                out.append(String.format("\\x%02x", (int) c));
            } else if (c == '\u2028' || c == '\u2029' || (c >= '\u202A' && c <= '\u202E')
                    || (c >= '\u2066' && c <= '\u2069') || c == '\uFEFF') {
                out.append(String.format("\\u%04x", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    /**
     * A mail header's value: the text on one line ({@link #oneLine}), as it
     * is when it is printable ASCII, else as encoded words (base64 of UTF-8,
     * at most 75 characters each, never splitting a character) on folded
     * lines. No text, whatever it holds, ends the header or adds another.
     *
     * @param text the header's value
     * @return what follows "Name: " in the header
     */
    public static String headerValue(String text) {
        String line = oneLine(text);
        boolean plain = line.length() <= 900;
        for (int i = 0; i < line.length() && plain; i++) {
            char c = line.charAt(i);
            plain = c >= 0x20 && c < 0x7F;
        }
        // "=?" would be read as the start of an encoded word
        if (plain && !line.contains("=?")) {
            return line;
        }
        String prefix = "=?UTF-8?B?";
        String suffix = "?=";
        // 75 characters a word: 12 for prefix and suffix leave 63, 15 groups of 4: 45 bytes of text.
        int maxBytes = 45;
        StringBuilder out = new StringBuilder();
        int start = 0;
        while (start < line.length()) {
            int end = start;
            int bytes = 0;
            while (end < line.length()) {
                int cp = line.codePointAt(end);
                int n = new String(Character.toChars(cp)).getBytes(StandardCharsets.UTF_8).length;
                if (bytes + n > maxBytes) {
                    break;
                }
                bytes += n;
                end += Character.charCount(cp);
            }
            if (out.length() > 0) {
                out.append("\n ");
            }
            out.append(prefix)
                    .append(Base64.getEncoder().encodeToString(line.substring(start, end).getBytes(StandardCharsets.UTF_8)))
                    .append(suffix);
            start = end;
        }
        return out.toString();
    }

    /**
     * Whether a mail address is one the monitor hands {@code sendmail}: a
     * local part (a local user, such as root) and an optional domain of printable ASCII without blanks, quotes,
     * brackets, commas or semicolons, not starting with '-' (which
     * {@code sendmail} would read as an option).
     *
     * @param address the address as given
     * @return whether it is accepted
     */
    public static boolean isMailAddress(String address) {
        return address != null && address.length() <= 254
                && address.matches("[A-Za-z0-9.!#$%&'*+/=?^_`{|}~][A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]*(@[A-Za-z0-9.-]+)?");
    }
}
