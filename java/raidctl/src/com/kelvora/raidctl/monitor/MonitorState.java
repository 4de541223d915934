package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.net.URLDecoder;
import java.net.URLEncoder;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.ByteBuffer;
import java.nio.file.Path;
import java.util.Map;
import java.util.Objects;
import java.util.TreeMap;

/**
 * What the monitor remembers from one run to the next: the findings it has
 * reported (the machine's last health as it told it) and, per controller,
 * how far it has read the event log.
 *
 * <p>The file is text, one record a line, each field percent-encoded:
 * <pre>
 * raidctl-monitor-state 1
 * cursor CONTROLLER POSITION
 * finding KEY CONTROLLER PRIORITY EVENT CLEARED-EVENT CLEARED-TEXT OBJECT TEXT GROUP
 * </pre>
 */
public final class MonitorState {
    private static final String HEADER = "raidctl-monitor-state 1";

    /**
     * A finding as it was reported.
     *
     * @param controller the controller it concerns, -1 for the machine
     * @param priority how urgent it was
     * @param event the alert's event name
     * @param clearedEvent the event name to say when it goes away, empty for none
     * @param clearedText what to say then
     * @param object what it concerned
     * @param text what was said
     * @param group the findings it replaces or is replaced by (see {@link Look.Finding#group()})
     */
    public record Reported(int controller, Priority priority, String event, String clearedEvent,
            String clearedText, String object, String text, String group) {
        /**
         * Checks that nothing is null.
         *
         * @param controller the controller it concerns, -1 for the machine
         * @param priority how urgent it was
         * @param event the alert's event name
         * @param clearedEvent the event name to say when it goes away, empty for none
         * @param clearedText what to say then
         * @param object what it concerned
         * @param text what was said
         * @param group the findings it replaces or is replaced by
         */
        public Reported {
            Objects.requireNonNull(priority);
            Objects.requireNonNull(event);
            Objects.requireNonNull(clearedEvent);
            Objects.requireNonNull(clearedText);
            Objects.requireNonNull(object);
            Objects.requireNonNull(text);
            Objects.requireNonNull(group);
        }
    }

    private final Map<String, Reported> findings = new TreeMap<>();
    private final Map<Integer, String> cursors = new TreeMap<>();
    private boolean known;

    /**
     * Whether this state was read from a file (false on the first run).
     *
     * @return whether a previous run left it
     */
    public boolean known() {
        return known;
    }

    /**
     * The findings reported, by key.
     *
     * @return the map, which the caller may change
     */
    public Map<String, Reported> findings() {
        return findings;
    }

    /**
     * The event log positions read up to, by controller index.
     *
     * @return the map, which the caller may change
     */
    public Map<Integer, String> cursors() {
        return cursors;
    }

    /**
     * The state as its file holds it.
     *
     * @return the text
     */
    public String text() {
        StringBuilder out = new StringBuilder(HEADER).append('\n');
        cursors.forEach((c, p) -> out.append("cursor ").append(c).append(' ').append(encode(p)).append('\n'));
        findings.forEach((k, f) -> out.append("finding ").append(encode(k)).append(' ').append(f.controller())
                .append(' ').append(f.priority().word()).append(' ').append(encode(f.event())).append(' ')
                .append(encode(f.clearedEvent())).append(' ').append(encode(f.clearedText())).append(' ')
                .append(encode(f.object())).append(' ')
                .append(encode(f.text())).append(' ').append(encode(f.group())).append('\n'));
        return out.toString();
    }

    /**
     * Reads a state from its text.
     *
     * @param text the file's text
     * @return the state
     * @throws IllegalArgumentException naming the line that is wrong
     */
    public static MonitorState parse(String text) {
        MonitorState state = new MonitorState();
        state.known = true;
        String[] lines = text.split("\n", -1);
        if (lines.length == 0 || !lines[0].equals(HEADER)) {
            throw new IllegalArgumentException("line 1: not \"" + HEADER + "\"");
        }
        for (int i = 1; i < lines.length; i++) {
            String line = lines[i];
            if (line.isEmpty()) {
                continue;
            }
            String[] f = line.split(" ", -1);
            try {
                if (f[0].equals("cursor") && f.length == 3) {
                    state.cursors.put(Integer.parseInt(f[1]), decode(f[2]));
                } else if (f[0].equals("finding") && f.length == 10) {
                    state.findings.put(decode(f[1]), new Reported(Integer.parseInt(f[2]), priority(f[3]),
                            decode(f[4]), decode(f[5]), decode(f[6]), decode(f[7]), decode(f[8]), decode(f[9])));
                } else {
                    throw new IllegalArgumentException("unknown record");
                }
            } catch (IllegalArgumentException wrong) {
                throw new IllegalArgumentException("line " + (i + 1) + ": " + wrong.getMessage());
            }
        }
        return state;
    }

    /**
     * Reads the state file; a missing file is a first run.
     *
     * @param path the file
     * @return the state
     * @throws IOException when the file is not the monitor's own (see {@link PrivateFiles#read}), or is no
     *         state file
     */
    public static MonitorState load(Path path) throws IOException {
        byte[] bytes = PrivateFiles.read(path);
        if (bytes == null) {
            return new MonitorState();
        }
        try {
            String text = StandardCharsets.UTF_8.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .decode(ByteBuffer.wrap(bytes)).toString();
            return parse(text);
        } catch (CharacterCodingException | IllegalArgumentException wrong) {
            throw new IOException(path + ": not a state file of the monitor (" + wrong.getMessage() + ")");
        }
    }

    /**
     * Writes the state file in one step (mode 0600), making its folder (0700) when missing.
     *
     * @param path the file
     * @throws IOException when it cannot be written; the old file then stays
     */
    public void save(Path path) throws IOException {
        PrivateFiles.folder(path.toAbsolutePath().getParent());
        PrivateFiles.replace(path, text().getBytes(StandardCharsets.UTF_8), PrivateFiles.FILE_MODE);
        known = true;
    }

    /**
     * Where the state file is when none is named: {@code $XDG_STATE_HOME/raidctl/monitor.state},
     * else {@code ~/.local/state/raidctl/monitor.state}.
     *
     * @param environment the process environment
     * @return the path
     */
    public static Path defaultPath(Map<String, String> environment) {
        String xdg = environment.get("XDG_STATE_HOME");
        Path base = xdg != null && !xdg.isEmpty() && Path.of(xdg).isAbsolute()
                ? Path.of(xdg)
                : Path.of(environment.getOrDefault("HOME", System.getProperty("user.home")), ".local", "state");
        return base.resolve("raidctl").resolve("monitor.state");
    }

    private static Priority priority(String word) {
        for (Priority p : Priority.values()) {
            if (p.word().equals(word)) {
                return p;
            }
        }
        throw new IllegalArgumentException("unknown priority " + Texts.oneLine(word));
    }

    private static String encode(String s) {
        return s.isEmpty() ? "-" : URLEncoder.encode(s, StandardCharsets.UTF_8).replace("-", "%2D");
    }

    private static String decode(String s) {
        return s.equals("-") ? "" : URLDecoder.decode(s, StandardCharsets.UTF_8);
    }
}
