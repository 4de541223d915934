package com.kelvora.raid.api;

/**
 * The kind of an initialisation started on a logical drive, handed to the
 * controller as the byte the initialisation is started with. {@link #DEFAULT}
 * (0) is what the library starts when no kind is given; the other codes are
 * the controller's own (the simulating library treats every kind alike). Any
 * code 0 to 255 can be named with {@link #of(int)}. A plain record of its
 * code, so that it serialises as {@code {"code":0}}.
 *
 * @param code the kind's byte, 0 to 255
 */
public record InitKind(int code) {
    /** The controller's default initialisation (code 0). */
    public static final InitKind DEFAULT = new InitKind(0);

    /**
     * Checks the code.
     *
     * @param code the kind's byte
     * @throws IllegalArgumentException for a code outside 0 to 255
     */
    public InitKind {
        Settings.byteValue("the initialization kind", code);
    }

    /**
     * The kind of a code.
     *
     * @param code 0 to 255
     * @return the kind, {@link #DEFAULT} for 0
     * @throws IllegalArgumentException for a code outside 0 to 255
     */
    public static InitKind of(int code) {
        return code == 0 ? DEFAULT : new InitKind(code);
    }

    /**
     * Whether the code is one of the constants'.
     *
     * @return true for 0
     */
    public boolean named() {
        return code == 0;
    }
}
