package com.kelvora.raid.api;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * One record layout file of tests/layouts (its format: tests/layouts/README.md):
 * the record's size and fill byte, and its read and write sections with
 * their rows at literal offsets.
 */
final class LayoutFile {
    /** A row: the bytes of VALUE at OFFSET (from the record's start), and KEY's TEXT. */
    record Row(int line, String field, int offset, byte[] bytes, String key, String text) {
    }

    record Section(String function, int index, boolean write, List<Row> rows) {
    }

    final String name;
    final String record;
    final int size;
    final byte fill;
    final List<Section> sections;

    private LayoutFile(String name, String record, int size, byte fill, List<Section> sections) {
        this.name = name;
        this.record = record;
        this.size = size;
        this.fill = fill;
        this.sections = sections;
    }

    /** The layout files of a folder, by name. */
    static List<LayoutFile> all(Path folder) throws IOException {
        List<LayoutFile> out = new ArrayList<>();
        try (var files = Files.list(folder)) {
            for (Path p : files.filter(f -> f.toString().endsWith(".txt")).sorted().toList()) {
                String file = p.getFileName().toString();
                out.add(parse(file.substring(0, file.length() - 4), Files.readAllLines(p, StandardCharsets.UTF_8)));
            }
        }
        return out;
    }

    /**
     * The words of a line: blank-separated, "..." one word (kept with its
     * opening quote, so that a quoted number stays text), # outside quotes
     * ending the line.
     */
    static List<String> words(String line) {
        List<String> out = new ArrayList<>();
        int i = 0;
        while (i < line.length()) {
            char c = line.charAt(i);
            if (c == ' ' || c == '\t') {
                i++;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                int end = line.indexOf('"', i + 1);
                end = end < 0 ? line.length() : end;
                out.add(line.substring(i, end));
                i = end + 1;
            } else {
                int end = i;
                while (end < line.length() && line.charAt(end) != ' ' && line.charAt(end) != '\t') {
                    end++;
                }
                out.add(line.substring(i, end));
                i = end;
            }
        }
        return out;
    }

    private static long number(String w) {
        return w.startsWith("0x") || w.startsWith("0X") ? Long.parseUnsignedLong(w.substring(2), 16)
                : Long.parseUnsignedLong(w);
    }

    private static String unquoted(String w) {
        return w.startsWith("\"") ? w.substring(1) : w;
    }

    /** The bytes VALUE stands for in a field of {@code width} bytes. */
    static byte[] encode(String value, int width) {
        if (value.startsWith("\"")) {
            byte[] text = value.substring(1).getBytes(StandardCharsets.UTF_8);
            if (text.length > width) {
                throw new IllegalArgumentException("text longer than its field");
            }
            return Arrays.copyOf(text, Math.min(text.length + 1, width));
        }
        byte[] out = new byte[width];
        if (value.startsWith("x:")) {
            String hex = value.substring(2);
            if (hex.length() != 2 * width) {
                throw new IllegalArgumentException("x: needs two digits per byte of the width");
            }
            for (int i = 0; i < width; i++) {
                out[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
            }
            return out;
        }
        long n = number(value);
        if (width < 1 || width > 8 || (width < 8 && n >>> (8 * width) != 0)) {
            throw new IllegalArgumentException("number does not fit its width");
        }
        for (int i = 0; i < width; i++) {
            out[i] = (byte) (n >>> (8 * i));
        }
        return out;
    }

    static LayoutFile parse(String name, List<String> lines) {
        String record = null;
        int size = 0;
        byte fill = 0;
        int base = 0;
        List<Section> sections = new ArrayList<>();
        for (int n = 1; n <= lines.size(); n++) {
            List<String> w = words(lines.get(n - 1));
            String where = name + ".txt:" + n + ": ";
            try {
                if (w.isEmpty()) {
                    continue;
                } else if (w.get(0).equals("record") && w.size() == 3) {
                    record = w.get(1);
                    size = (int) number(w.get(2));
                } else if (w.get(0).equals("fill") && w.size() == 2) {
                    fill = (byte) number(w.get(1));
                } else if (w.get(0).equals("base") && w.size() == 2) {
                    base = (int) number(w.get(1));
                } else if ((w.get(0).equals("read") || w.get(0).equals("write")) && w.size() == 3) {
                    sections.add(new Section(w.get(1), (int) number(w.get(2)), w.get(0).equals("write"),
                            new ArrayList<>()));
                    base = 0;
                } else if (w.size() == 6 && !sections.isEmpty()) {
                    int offset = base + (int) number(w.get(1));
                    byte[] bytes = encode(w.get(3), (int) number(w.get(2)));
                    if (offset + bytes.length > size) {
                        throw new IllegalArgumentException("field runs past the record");
                    }
                    sections.get(sections.size() - 1).rows().add(
                            new Row(n, w.get(0), offset, bytes, unquoted(w.get(4)), unquoted(w.get(5))));
                } else {
                    throw new IllegalArgumentException("not a layout line");
                }
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException(where + e.getMessage(), e);
            }
        }
        if (record == null) {
            throw new IllegalArgumentException(name + ".txt: no record line");
        }
        return new LayoutFile(name, record, size, fill, sections);
    }

    /** The record a section describes: the fill, with every row's bytes at its offset. */
    byte[] image(Section s) {
        byte[] b = new byte[size];
        Arrays.fill(b, fill);
        int[] setBy = new int[size];
        for (Row r : s.rows()) {
            for (int i = 0; i < r.bytes().length; i++) {
                int at = r.offset() + i;
                if (setBy[at] != 0 && b[at] != r.bytes()[i]) {
                    throw new IllegalArgumentException(name + ".txt:" + r.line() + " gives byte 0x"
                            + Integer.toHexString(at) + " another value than line " + setBy[at]);
                }
                b[at] = r.bytes()[i];
                setBy[at] = r.line();
            }
        }
        return b;
    }
}
