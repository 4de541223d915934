package com.kelvora.raidctl;

import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;

/** What the terminal can print. */
final class Console {
    private Console() {
    }

    /** The character set of standard output: the platform's, falling back to UTF-8. */
    static Charset charset() {
        String name = System.getProperty("sun.stdout.encoding", System.getProperty("native.encoding"));
        try {
            return name != null ? Charset.forName(name) : StandardCharsets.UTF_8;
        } catch (IllegalArgumentException unknown) {
            return StandardCharsets.UTF_8;
        }
    }

    /** The unit for degrees Celsius, "°C" where the terminal can show it, else "C". */
    static String celsius() {
        return charset().newEncoder().canEncode('\u00B0') ? "\u00B0C" : "C";
    }
}
