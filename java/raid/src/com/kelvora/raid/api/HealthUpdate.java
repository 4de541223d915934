package com.kelvora.raid.api;

import java.util.List;
import java.util.Map;

/**
 * What one look of a {@link HealthWatch} found changed: the findings that
 * appeared and those that went away since the look before, and the events
 * each controller logged since.
 *
 * @param health the machine's health at this look
 * @param appeared the findings whose {@link Finding#key() key} the look before did not have (every
 *        finding at the first look)
 * @param cleared the findings of the look before whose key this look does not have
 * @param events per controller index, the events logged since the last look (since the position the
 *        watch was started from, at the first); a controller whose log could not be read is left out
 */
public record HealthUpdate(Health health, List<Finding> appeared, List<Finding> cleared,
        Map<Integer, EventBatch> events) {
    /**
     * Keeps the lists and the map immutable.
     *
     * @param health the machine's health
     * @param appeared the findings that appeared
     * @param cleared the findings that went away
     * @param events the new events per controller
     */
    public HealthUpdate {
        appeared = List.copyOf(appeared);
        cleared = List.copyOf(cleared);
        events = Map.copyOf(events);
    }

    /**
     * Whether anything changed: a finding appeared or went away, or an event was logged.
     *
     * @return true when there is something to tell
     */
    public boolean changed() {
        return !appeared.isEmpty() || !cleared.isEmpty()
                || events.values().stream().anyMatch(b -> !b.events().isEmpty() || b.wrapped());
    }
}
