package com.kelvora.raidctl.monitor;

import java.time.Instant;
import java.util.Objects;

/**
 * One thing the monitor tells the operator.
 *
 * @param event what happened, one word ({@code ArrayDegraded}, {@code DriveFailed}, {@code Event} ...)
 * @param object what it happened to ("controller 0 logical drive 1"), or empty
 * @param priority how urgent it is
 * @param text what happened, in words
 * @param time when the monitor saw it
 */
public record Alert(String event, String object, Priority priority, String text, Instant time) {
    /**
     * Checks that nothing is null.
     *
     * @param event what happened
     * @param object what it happened to
     * @param priority how urgent it is
     * @param text what happened, in words
     * @param time when the monitor saw it
     */
    public Alert {
        Objects.requireNonNull(event, "event");
        Objects.requireNonNull(object, "object");
        Objects.requireNonNull(priority, "priority");
        Objects.requireNonNull(text, "text");
        Objects.requireNonNull(time, "time");
    }

    /**
     * The alert on one line, every part escaped: "EVENT OBJECT: TEXT", or
     * "EVENT TEXT" when the text begins with the object already.
     *
     * @return the line
     */
    public String line() {
        if (!object.isEmpty() && text.startsWith(object)) {
            return Texts.oneLine(event) + " " + Texts.oneLine(text);
        }
        String where = object.isEmpty() ? "" : " " + Texts.oneLine(object);
        return Texts.oneLine(event) + where + ": " + Texts.oneLine(text);
    }
}
