package com.kelvora.raid.api;

import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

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

    /** The event id of a rebuild that started: the rebuild kind (7) above, "started" (0) below. */
    public static final long REBUILD_STARTED = 0x00070000L;

    private static final Pattern ONTO = Pattern.compile("onto physical drives? ([0-9]+(?:, *[0-9]+)*)");

    /**
     * The logical drive a rebuild-started event concerns: its first parameter word.
     *
     * @return the logical drive number, empty when this is no rebuild-started event
     */
    public java.util.OptionalInt rebuiltLogicalDrive() {
        return id == REBUILD_STARTED && !parameters.isEmpty() ? java.util.OptionalInt.of(parameters.get(0).intValue())
                : java.util.OptionalInt.empty();
    }

    /**
     * The physical drives a rebuild-started event says the rebuild writes
     * onto ("... onto physical drive 9" or "... onto physical drive 9, 12"):
     * the members that replaced failed ones. Empty for any other event, and
     * for a rebuild in place, whose text names no drive.
     *
     * @return the drive numbers, in the text's order
     */
    public List<Integer> rebuildTargets() {
        List<Integer> out = new ArrayList<>();
        if (id != REBUILD_STARTED) {
            return out;
        }
        Matcher m = ONTO.matcher(text);
        if (m.find()) {
            for (String n : m.group(1).split(", *")) {
                try {
                    out.add(Integer.parseInt(n));
                } catch (NumberFormatException tooLong) {
                    // not a drive number: left out
                }
            }
        }
        return out;
    }
}
