package com.kelvora.raid.api;

/**
 * How a new array is initialised as soon as it is made, handed to the
 * controller with the creation. {@link #NONE} (0) starts no initialisation
 * and leaves the array as its drives hold it; a code 1 to 255 has the
 * controller write the whole array once by the method of that number the
 * controller offers (a creation by size with a sector size other than 512
 * bytes is always sent method 8, whatever it is given). Any code can be
 * named with {@link #of(int)}. A plain record of its code, so that it
 * serialises as {@code {"code":0}}.
 *
 * @param code the method's byte, 0 to 255
 */
public record InitMethod(int code) {
    /** No initialisation (code 0, the default). */
    public static final InitMethod NONE = new InitMethod(0);

    /**
     * Checks the code.
     *
     * @param code the method's byte
     * @throws IllegalArgumentException for a code outside 0 to 255
     */
    public InitMethod {
        Settings.byteValue("the initialisation method", code);
    }

    /**
     * The method of a code.
     *
     * @param code 0 to 255
     * @return the method, {@link #NONE} for 0
     * @throws IllegalArgumentException for a code outside 0 to 255
     */
    public static InitMethod of(int code) {
        return code == 0 ? NONE : new InitMethod(code);
    }

    /**
     * Whether the code is one of the constants'.
     *
     * @return true for 0
     */
    public boolean named() {
        return code == 0;
    }

    /**
     * Whether the array is initialised when made.
     *
     * @return true for any code but 0
     */
    public boolean initializes() {
        return code != 0;
    }
}
