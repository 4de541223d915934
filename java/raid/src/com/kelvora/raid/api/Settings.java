package com.kelvora.raid.api;

import java.util.Hashtable;
import java.util.Objects;

/**
 * The settings of one object changed in one call: each {@code with...}
 * method notes a value, {@link #apply()} hands them all to the bridge's
 * setter at once, which reads the object's settings, changes the values
 * named and writes them back. A builder is for one thread; the objects it
 * changes may be changed from any number at once: the changes of one object
 * are made one at a time in the JVM, so none is lost to another's write-back
 * (see {@link RaidSystem} for what holds across processes).
 *
 * @param <S> the builder's own type, returned by its {@code with...} methods
 */
public abstract class Settings<S extends Settings<S>> {
    private final Hashtable<String, String> values = new Hashtable<>();

    Settings() {
    }

    abstract S self();

    /** Calls the peer setter with the table of values; answers its code. */
    abstract int write(Hashtable<String, String> table);

    abstract String what();

    /** The peer method {@link #write} calls, for a refusal's kind and message. */
    abstract String method();

    /** The session the changed object belongs to. */
    abstract RaidSystem system();

    S put(String key, long value) {
        values.put(key, Long.toString(value));
        return self();
    }

    S put(String key, boolean on) {
        return put(key, on ? 1 : 0);
    }

    S putText(String key, String text) {
        values.put(key, Objects.requireNonNull(text, key));
        return self();
    }

    static int percent(String what, int value) {
        if (value < 0 || value > 100) {
            throw new IllegalArgumentException(what + " must be 0 to 100, not " + value);
        }
        return value;
    }

    static int byteValue(String what, int value) {
        if (value < 0 || value > 255) {
            throw new IllegalArgumentException(what + " must be 0 to 255, not " + value);
        }
        return value;
    }

    static int port(int port) {
        if (port < 0 || port > 7) {
            throw new IllegalArgumentException("ports are 0 to 7, not " + port);
        }
        return port;
    }

    /**
     * Writes every value noted, in one call.
     *
     * @throws RaidException with the library's status when it refused
     */
    public void apply() {
        Hashtable<String, String> table = new Hashtable<>(values);
        system().change(what(), () -> {
            Actions.check(write(table), method(), "changing the settings of " + what());
            return null;
        });
    }
}
