package com.kelvora.raid.api;

import java.nio.charset.StandardCharsets;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * A position in a controller's event log that a reader can resume from:
 * just after the last event it has seen. The library's events carry no
 * sequence number and its log keeps only its latest records, so a position
 * is the time of the last event seen and a fingerprint of each of the last
 * few events up to it; {@link RaidController#events(EventPosition)} finds it
 * again in the log, or tells that the log has wrapped past it.
 *
 * <p>A position is a value: {@link #toString()} gives a short text (e.g.
 * {@code v1:1765191600:3fa09c1d22e4b871,...}) that {@link #parse(String)}
 * turns back into the same position, for a reader that keeps its place
 * across restarts; it is also a record of its two parts, which JSON
 * libraries write and read as they are.
 *
 * @param time the time of the last event seen, null for {@link #START}
 * @param fingerprints the 64-bit fingerprints of the last events seen, up to eight, oldest first,
 *        each as 16 lower-case hexadecimal digits (as the text form writes them, and as JSON keeps
 *        them whole); none for {@link #START}
 */
public record EventPosition(Instant time, List<String> fingerprints) {
    /** How many of the last events a position remembers. */
    static final int TAIL = 8;

    /** The position before the first event of any log: every event comes after it. */
    public static final EventPosition START = new EventPosition(null, List.of());

    /**
     * Checks the parts.
     *
     * @param time the time of the last event seen, null for {@link #START}
     * @param fingerprints the fingerprints of the last events seen, oldest first
     * @throws IllegalArgumentException for more than eight fingerprints, one that is not 16
     *         hexadecimal digits, a time before 1970, or a time without fingerprints or fingerprints
     *         without a time
     */
    public EventPosition {
        fingerprints = List.copyOf(fingerprints);
        if (fingerprints.size() > TAIL || (time == null) != fingerprints.isEmpty()
                || time != null && time.getEpochSecond() < 0
                || !fingerprints.stream().allMatch(f -> f.matches("[0-9a-f]{16}"))) {
            throw new IllegalArgumentException("not an event position: " + time + ", " + fingerprints);
        }
    }

    private static String hex(long fingerprint) {
        return String.format(Locale.ROOT, "%016x", fingerprint);
    }

    /**
     * The position just after the last of {@code events}.
     *
     * @param events events of one log, oldest first, up to the position
     * @return the position after the last of them, {@link #START} when there is none
     */
    public static EventPosition after(List<Event> events) {
        if (events.isEmpty()) {
            return START;
        }
        List<String> tail = new ArrayList<>();
        for (Event e : events.subList(Math.max(0, events.size() - TAIL), events.size())) {
            tail.add(hex(fingerprint(e)));
        }
        return new EventPosition(events.get(events.size() - 1).time(), tail);
    }

    /**
     * Reads a position from its text.
     *
     * @param text what {@link #toString()} gave
     * @return the position
     * @throws IllegalArgumentException when the text is no position
     */
    public static EventPosition parse(String text) {
        String t = text.trim();
        if (t.equals("start")) {
            return START;
        }
        String[] parts = t.split(":", -1);
        if (parts.length != 3 || !parts[0].equals("v1")) {
            throw new IllegalArgumentException("not an event position: " + text);
        }
        try {
            long time = Long.parseLong(parts[1]);
            List<String> tail = new ArrayList<>();
            for (String f : parts[2].split(",", -1)) {
                if (f.length() != 16) {
                    throw new NumberFormatException(f);
                }
                tail.add(hex(Long.parseUnsignedLong(f, 16)));
            }
            if (tail.size() > TAIL || time < 0) {
                throw new NumberFormatException(parts[2]);
            }
            return new EventPosition(Instant.ofEpochSecond(time), tail);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("not an event position: " + text);
        }
    }

    /** The time of the last event seen in seconds since 1970, 0 for {@link #START}. */
    private long seconds() {
        return time == null ? 0 : time.getEpochSecond();
    }

    /** A 64-bit fingerprint of everything an event holds. */
    static long fingerprint(Event e) {
        long h = 0xcbf29ce484222325L;
        h = mix(h, e.time().getEpochSecond());
        h = mix(h, e.id());
        for (long p : e.parameters()) {
            h = mix(h, p);
        }
        for (byte b : (e.arrayName() + "\u0000" + e.text()).getBytes(StandardCharsets.UTF_8)) {
            h = (h ^ (b & 0xFF)) * 0x100000001b3L;
        }
        return h;
    }

    private static long mix(long h, long v) {
        for (int i = 0; i < 8; i++) {
            h = (h ^ ((v >>> (8 * i)) & 0xFF)) * 0x100000001b3L;
        }
        return h;
    }

    /**
     * What comes after this position in a log read now.
     *
     * @param log the whole log, oldest first
     * @return the events after the position, the new position, and whether the log wrapped past it
     */
    public EventBatch next(List<Event> log) {
        List<Long> tail = new ArrayList<>(fingerprints.size());
        for (String f : fingerprints) {
            tail.add(Long.parseUnsignedLong(f, 16));
        }
        long time = seconds();
        if (tail.isEmpty()) {
            return new EventBatch(List.copyOf(log), after(log), false);
        }
        long[] prints = new long[log.size()];
        for (int i = 0; i < prints.length; i++) {
            prints[i] = fingerprint(log.get(i));
        }
        // the latest place where the log's events end as the remembered ones do
        for (int end = prints.length - 1; end >= 0; end--) {
            int k = Math.min(tail.size(), end + 1);
            boolean match = true;
            for (int j = 0; j < k && match; j++) {
                match = prints[end - j] == tail.get(tail.size() - 1 - j);
            }
            // a position that remembers fewer events than it could saw the whole log from its start
            if (match && (tail.size() == TAIL || end + 1 == tail.size())) {
                List<Event> after = List.copyOf(log.subList(end + 1, log.size()));
                return new EventBatch(after, after.isEmpty() ? this : after(log), false);
            }
        }
        // the log no longer holds the last event seen: what it holds from that second on is new
        List<Event> after = new ArrayList<>();
        for (int i = 0; i < log.size(); i++) {
            long t = log.get(i).time().getEpochSecond();
            if (t > time || (t == time && !tail.contains(prints[i]))) {
                after.add(log.get(i));
            }
        }
        return new EventBatch(List.copyOf(after), after.isEmpty() ? this : after(log), !log.isEmpty());
    }

    /**
     * The position as a text {@link #parse(String)} reads back: "start", or
     * {@code v1:TIME:FINGERPRINT,...} with the fingerprints in hexadecimal.
     *
     * @return the text
     */
    @Override
    public String toString() {
        if (fingerprints.isEmpty()) {
            return "start";
        }
        StringBuilder b = new StringBuilder("v1:").append(seconds()).append(':');
        for (int i = 0; i < fingerprints.size(); i++) {
            b.append(i == 0 ? "" : ",").append(fingerprints.get(i));
        }
        return b.toString();
    }
}
