package com.kelvora.raidctl.monitor;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Map;

/**
 * What is new in a look against what the monitor reported last: each
 * finding that appeared (or became more or less urgent), each one that went
 * away, each new event, and a warning where a log wrapped past the
 * position read up to. Nothing is said twice: the state is brought up to the
 * look, and saved before the next look.
 */
public final class Transitions {
    private Transitions() {
    }

    /**
     * The alerts of a look, and the state brought up to it.
     *
     * @param state what was reported so far; changed to what is reported now
     * @param look the look
     * @return the alerts, in the order to send them: cleared findings, new findings (most urgent
     *         first), then each controller's events
     */
    public static List<Alert> of(MonitorState state, Look look) {
        List<Alert> cleared = new ArrayList<>();
        List<Alert> raised = new ArrayList<>();
        Map<String, MonitorState.Reported> reported = state.findings();
        // the groups of the findings said anew in this look
        java.util.Set<String> raisedGroups = new java.util.HashSet<>();
        look.findings().forEach((key, f) -> {
            MonitorState.Reported was = reported.get(key);
            if (was == null || was.priority() != f.priority()) {
                raisedGroups.add(f.group());
            }
        });
        for (var e : List.copyOf(reported.entrySet())) {
            MonitorState.Reported was = e.getValue();
            boolean unknown = look.unread().contains(-1) || look.unread().contains(was.controller());
            if (!look.findings().containsKey(e.getKey()) && !unknown) {
                // replaced by another of its group (degraded by rebuilding, rebuilding by aborted): that one says it
                if (!was.clearedEvent().isEmpty() && !raisedGroups.contains(was.group())) {
                    cleared.add(new Alert(was.clearedEvent(), was.object(), Priority.NOTICE, was.clearedText(),
                            look.time()));
                }
                reported.remove(e.getKey());
            }
        }
        look.findings().entrySet().stream()
                .sorted(Comparator.comparing((Map.Entry<String, Look.Finding> e) -> e.getValue().priority())
                        .thenComparing(Map.Entry::getKey))
                .forEach(e -> {
                    Look.Finding f = e.getValue();
                    MonitorState.Reported was = reported.get(e.getKey());
                    boolean anew = was == null || was.priority() != f.priority();
                    if (anew) {
                        raised.add(new Alert(f.event(), f.object(), f.priority(), f.text(), look.time()));
                    }
                    // the words are kept as last said, so that a finding whose reason is reworded
                    // (a progress, a count) is not said again
                    reported.put(e.getKey(), new MonitorState.Reported(f.controller(), f.priority(), f.event(),
                            f.clearedEvent(), f.clearedText(), f.object(), anew ? f.text() : was.text(), f.group()));
                });
        List<Alert> out = new ArrayList<>(cleared);
        out.addAll(raised);
        look.events().entrySet().stream().sorted(Map.Entry.comparingByKey()).forEach(e -> {
            Look.Events events = e.getValue();
            String previous = state.cursors().get(e.getKey());
            if (events.wrapped() && previous != null) {
                String how = events.missed() > 0 ? events.missed() + " events were" : "events may have been";
                out.add(new Alert("EventsMissed", "controller " + e.getKey(), Priority.WARNING,
                        "the event log wrapped past what the monitor had read: " + how
                                + " dropped before they were seen", look.time()));
            }
            if (previous != null) {
                out.addAll(events.alerts());
            }
            state.cursors().put(e.getKey(), events.cursor());
        });
        return out;
    }

}
