package com.kelvora.raid.api;

import java.util.List;

/**
 * The events of a log after a position, as {@link RaidController#events(EventPosition)} answers.
 *
 * @param events the events after the position, oldest first
 * @param position the position after the last of them (the one asked about when there is none), to
 *        ask from next time
 * @param wrapped whether the log no longer holds the last event the position had seen: events between
 *        it and the first of {@link #events()} may have been dropped unseen
 */
public record EventBatch(List<Event> events, EventPosition position, boolean wrapped) {
    /**
     * Keeps the list immutable.
     *
     * @param events the events after the position
     * @param position the position to ask from next time
     * @param wrapped whether events may have been dropped unseen
     */
    public EventBatch {
        events = List.copyOf(events);
    }
}
