package com.kelvora.bench;

import java.util.Collection;
import java.util.Dictionary;

/**
 * The floors the bridge is measured against: native methods of the benchmark
 * program (registered by it, not loaded from a library) that do only the JNI
 * work a call cannot avoid. {@code values}, {@code text} and {@code texts}
 * are handles of texts the benchmark prepared beforehand.
 */
final class Floor {
    private Floor() {
    }

    /** Reads the index arguments (null ones are passed over), then walks the table: every key's characters are
     *  taken and released, and the prepared value of its position is put. With {@code typeCheck} each key is
     *  first checked to be a String, as the bridge must check it. */
    static native int attributes(String first, String second, Dictionary<String, String> table, long values,
            boolean typeCheck);

    /** One Java string of the prepared text. */
    static native String text(long text);

    /** Reads the string arguments (null ones are passed over) and adds every prepared text to the list, asking
     *  contains first when {@code unique}. */
    static native int list(String first, String second, Collection<String> list, long texts, boolean unique);

    /** Nothing: a JNI call and its return. */
    static native int empty();

    /** Zeroes a native buffer of {@code size} bytes and copies it into {@code into}: what a typed read's
     *  native part cannot avoid beyond its library calls. */
    static native int copy(byte[] into, int size);
}
