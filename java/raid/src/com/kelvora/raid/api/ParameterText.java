package com.kelvora.raid.api;

import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * The one place where action parameter texts are built.
 *
 * <p>The bridge reads a parameter by searching the whole text for the first
 * occurrence of its element name and then for the next attribute name, and
 * takes the value up to the next single quote; it decodes no escapes. So a
 * user's text could pose as another element ("arraySize" in an array name
 * would change the size). Numbers are written by this class alone; a text
 * value is refused when it holds a single quote, a control character or
 * any element or attribute name of the parameter texts, and it is written
 * after every other element, so that no search for another parameter can
 * reach it.
 */
final class ParameterText {
    /** Every element and attribute name of the parameter texts. */
    static final List<String> NAMES = List.of("arrayName", "raidLevel", "subArrayCount", "sectorSize",
            "stripeBlockSize", "writeCache", "gigabyteBoundary", "initMethod", "arraySize", "parityCount",
            "physicalDrive", "extent", "syncKind", "targetCount", "initKind", "logicalDrive", "offset", "value");

    private final StringBuilder numbers = new StringBuilder();
    private String textElement = "";

    /** Adds {@code <name value='n'/>}; {@code n} must not be negative (the reader skips a sign). */
    ParameterText number(String name, long n) {
        if (n < 0) {
            throw new IllegalArgumentException(name + " must not be negative: " + n);
        }
        numbers.append('<').append(name).append(" value='").append(n).append("'/>");
        return this;
    }

    /** Adds a drive element, with its extent when {@code extent} is not null. */
    ParameterText drive(int drive, Integer extent) {
        if (drive < 0 || extent != null && extent < 0) {
            throw new IllegalArgumentException("drive and extent numbers must not be negative");
        }
        numbers.append("<physicalDrive value='").append(drive).append('\'');
        if (extent != null) {
            numbers.append(" extent='").append(extent).append('\'');
        }
        numbers.append("/>");
        return this;
    }

    /**
     * Sets the one text element, written last.
     *
     * @throws IllegalArgumentException for a text that could be read as another parameter
     */
    ParameterText text(String name, String value, int maxBytes) {
        checkText(name, value, maxBytes);
        textElement = "<" + name + " value='" + value + "'/>";
        return this;
    }

    /** Refuses a text value that the bridge's reader could take for something else. */
    static void checkText(String what, String value, int maxBytes) {
        if (value == null || value.isEmpty()) {
            throw new IllegalArgumentException(what + " must not be empty");
        }
        int bytes = value.getBytes(StandardCharsets.UTF_8).length;
        if (bytes > maxBytes) {
            throw new IllegalArgumentException(what + " takes at most " + maxBytes + " bytes, not " + bytes);
        }
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '\'' || c < 0x20 || c == 0x7F) {
                throw new IllegalArgumentException(what + " must not hold quotes or control characters");
            }
        }
        for (String n : NAMES) {
            if (!n.equals("value") && value.contains(n)) {
                throw new IllegalArgumentException(what + " must not hold the parameter name \"" + n + "\"");
            }
        }
    }

    @Override
    public String toString() {
        return numbers + textElement;
    }
}
