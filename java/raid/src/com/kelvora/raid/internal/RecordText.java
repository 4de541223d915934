package com.kelvora.raid.internal;

/** Bytes of no stated encoding made text, one rule for every record field. */
final class RecordText {
    private RecordText() {
    }

    /**
     * Decodes the field of {@code width} bytes at {@code start}: up to its
     * first NUL or its end. Plain ASCII, what the library's texts hold, is
     * found in the same pass that finds the end and copied as it is.
     */
    static String field(byte[] bytes, int start, int width) {
        int end = start;
        int limit = start + width;
        int high = 0;
        byte b;
        while (end < limit && (b = bytes[end]) != 0) {
            high |= b;
            end++;
        }
        if (high >= 0) {
            return new String(bytes, start, end - start, java.nio.charset.StandardCharsets.ISO_8859_1);
        }
        return decode(bytes, start, end);
    }

    /**
     * Decodes {@code bytes[start, end)}: well-formed UTF-8 sequences are
     * characters, every other byte is U+FFFD on its own.
     */
    static String decode(byte[] bytes, int start, int end) {
        boolean ascii = true;
        for (int i = start; i < end && ascii; i++) {
            ascii = bytes[i] > 0;
        }
        if (ascii) {
            return new String(bytes, start, end - start, java.nio.charset.StandardCharsets.US_ASCII);
        }
        StringBuilder out = new StringBuilder(end - start);
        int i = start;
        while (i < end) {
            int c = bytes[i] & 0xFF;
            if (c < 0x80) {
                out.append((char) c);
                i++;
                continue;
            }
            int length = sequenceLength(bytes, i, end);
            if (length == 0) {
                out.append('\uFFFD');
                i++;
                continue;
            }
            int cp = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
            for (int k = 1; k < length; k++) {
                cp = cp << 6 | (bytes[i + k] & 0x3F);
            }
            out.appendCodePoint(cp);
            i += length;
        }
        return out.toString();
    }

    /** Length of the well-formed sequence at {@code i}, or 0. */
    private static int sequenceLength(byte[] b, int i, int end) {
        int c = b[i] & 0xFF;
        int length;
        int low = 0x80;
        int high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return 0;
        }
        if (end - i < length) {
            return 0;
        }
        int second = b[i + 1] & 0xFF;
        if (second < low || second > high) {
            return 0;
        }
        for (int k = 2; k < length; k++) {
            int next = b[i + k] & 0xFF;
            if (next < 0x80 || next > 0xBF) {
                return 0;
            }
        }
        return length;
    }
}
