package com.kelvora.raid.api;

import java.time.Instant;
import java.util.List;

/**
 * One event of a controller's log.
 *
 * @param time when the library recorded the event (whole seconds)
 * @param id the event id: the object's kind in the upper 16 bits, the event in the lower
 * @param severity how severe it is, from the id
 * @param arrayName the name of the array it concerns, or empty
 * @param parameters the six parameter words (unsigned)
 * @param text the event's text
 */
public record Event(Instant time, long id, Severity severity, String arrayName, List<Long> parameters,
        String text) {
    /**
     * Keeps the parameter list immutable.
     *
     * @param time when the library recorded the event
     * @param id the event id
     * @param severity how severe it is
     * @param arrayName the name of the array it concerns, or empty
     * @param parameters the six parameter words
     * @param text the event's text
     */
    public Event {
        parameters = List.copyOf(parameters);
    }
}
