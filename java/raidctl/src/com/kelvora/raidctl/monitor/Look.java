package com.kelvora.raidctl.monitor;

import java.time.Instant;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * What one look at the machine found, in the monitor's terms: the health
 * judgement's findings by their keys, and per controller the events that
 * came after the position the monitor had read up to.
 *
 * @param time when the machine was read
 * @param findings every finding now, by its key (the same condition on the same object keeps its key)
 * @param events per controller index, what its event log holds past the cursor
 * @param unread the controllers that could not be read (-1: the machine): what was reported of them
 *        stands, neither repeated nor cleared, until they are read again
 */
public record Look(Instant time, Map<String, Finding> findings, Map<Integer, Events> events, Set<Integer> unread) {
    /**
     * Keeps the collections immutable.
     *
     * @param time when the machine was read
     * @param findings every finding now, by its key
     * @param events per controller index, the new events
     * @param unread the controllers that could not be read
     */
    public Look {
        findings = Map.copyOf(findings);
        events = Map.copyOf(events);
        unread = Set.copyOf(unread);
    }

    /**
     * One finding of the health judgement as the monitor tells it.
     *
     * @param controller the controller it concerns, -1 for the machine
     * @param event the alert's event name when it appears (ArrayDegraded, DriveFailed ...)
     * @param clearedEvent the alert's event name when it goes away (ArrayRecovered, RebuildFinished ...),
     *        empty when its going is not said
     * @param clearedText what is said when it goes away
     * @param object what it concerns ("controller 0 logical drive 1")
     * @param priority how urgent it is
     * @param text the reason in words
     * @param group the findings that replace one another (the states of one array): when one goes
     *        and another of its group comes in the same look, only the new one is said; the key for a
     *        finding that stands alone
     */
    public record Finding(int controller, String event, String clearedEvent, String clearedText, String object,
            Priority priority, String text, String group) {
    }

    /**
     * The events of one controller's log past the monitor's position.
     *
     * @param cursor the position after the last of them, to resume from
     * @param alerts the events as alerts, oldest first (only those at or above the chosen severity)
     * @param wrapped whether the log dropped events past the old position before they were read
     * @param missed how many were dropped, or -1 when that is not known
     */
    public record Events(String cursor, List<Alert> alerts, boolean wrapped, long missed) {
        /**
         * Keeps the list immutable.
         *
         * @param cursor the position to resume from
         * @param alerts the events as alerts
         * @param wrapped whether the log wrapped past the old position
         * @param missed how many were dropped, or -1
         */
        public Events {
            alerts = List.copyOf(alerts);
        }
    }
}
