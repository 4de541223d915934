package com.kelvora.raid;

import java.util.ArrayList;
import java.util.Collection;
import java.util.Hashtable;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.function.Supplier;

/**
 * Every native method on every object of the machine the session sees, found
 * through the bridge's own discovery, each with fixed arguments: the
 * vocabulary's keys for attribute requests, the values the objects already
 * hold for settings (so that setting them changes nothing), and actions that
 * are refused without an effect. Each call answers a text holding everything
 * it produced: result code, the table after the call, the list, the returned
 * text (read times of events blanked). Host.apiFinalize is the one method
 * left out: it would close the session under every other thread.
 */
final class MachineCalls {
    /** One call; {@code slow} ones wait in the bridge (progress readings). */
    record Call(String name, boolean slow, Supplier<String> run) {
    }

    private final Vocabulary words;
    private final List<Call> calls = new ArrayList<>();

    private MachineCalls(Vocabulary words) {
        this.words = words;
    }

    /** The calls of the machine, in a fixed order. */
    static List<Call> of(Vocabulary words) {
        MachineCalls m = new MachineCalls(words);
        m.build();
        return m.calls;
    }

    // --- answers -------------------------------------------------------------

    static String answer(int code, Map<String, String> table, Collection<String> list, String text) {
        StringBuilder out = new StringBuilder().append("code ").append(code);
        if (table != null) {
            out.append(" table ").append(new TreeMap<>(table));
        }
        if (list != null) {
            out.append(" list ").append(list);
        }
        if (text != null) {
            out.append(" text ").append(text.replaceAll("<timeStamp>[0-9]+</timeStamp>", "<timeStamp/>"));
        }
        return out.toString();
    }

    private Hashtable<String, String> table(List<String> keys, String value) {
        Hashtable<String, String> t = new Hashtable<>();
        for (String k : keys) {
            t.put(k, value);
        }
        return t;
    }

    private interface TableCall {
        int call(Hashtable<String, String> table);
    }

    private interface ListCall {
        int call(List<String> list);
    }

    private void get(String name, List<String> keys, boolean slow, TableCall c) {
        calls.add(new Call(name, slow, () -> {
            Hashtable<String, String> t = table(keys, "?");
            int code = c.call(t);
            return answer(code, t, null, null);
        }));
    }

    /** A setter given the values that the getter answers for its keys now. */
    private void set(String name, List<String> setKeys, List<String> getKeys, TableCall getter, TableCall setter) {
        Hashtable<String, String> current = table(getKeys, "?");
        getter.call(current);
        Map<String, String> values = new TreeMap<>();
        for (String k : setKeys) {
            String v = current.get(k);
            if (v != null && !v.equals("?") && !v.isEmpty()) {
                values.put(k, v);
            }
        }
        calls.add(new Call(name, false, () -> {
            Hashtable<String, String> t = new Hashtable<>(values);
            int code = setter.call(t);
            return answer(code, t, null, null);
        }));
    }

    private void list(String name, ListCall c) {
        calls.add(new Call(name, false, () -> {
            List<String> l = new ArrayList<>();
            int code = c.call(l);
            return answer(code, null, l, null);
        }));
    }

    private void code(String name, Supplier<Integer> c) {
        calls.add(new Call(name, false, () -> answer(c.get(), null, null, null)));
    }

    private void text(String name, Supplier<String> c) {
        calls.add(new Call(name, false, () -> answer(0, null, null, c.get())));
    }

    private static List<String> found(ListCall c) {
        List<String> l = new ArrayList<>();
        c.call(l);
        return l;
    }

    // --- the machine ---------------------------------------------------------

    private void build() {
        code("Host.apiInitiate", Host::apiInitiate);
        list("Host.apiDiscover", Host::apiDiscover);
        stubs();
        for (String s : found(Host::apiDiscover)) {
            String at = "subsystem " + s;
            list("Subsystem.apiDiscover " + at, l -> Subsystem.apiDiscover(s, l));
            get("Subsystem.apiGetAttribute " + at, words.words("subsystem.get"), false,
                    t -> Subsystem.apiGetAttribute(s, t));
            text("Subsystem.apiGetUISchema " + at, () -> Subsystem.apiGetUISchema(s));
            for (String c : found(l -> Subsystem.apiDiscover(s, l))) {
                controller(s, c);
            }
        }
    }

    private void stubs() {
        Hashtable<String, String> t = new Hashtable<>(Map.of("batteryState", "?"));
        code("Subsystem.apiSetAttribute", () -> Subsystem.apiSetAttribute("0", t));
        code("Subsystem.apiAction", () -> Subsystem.apiAction("0", "noSuchAction", ""));
        code("LogicalDrive.apiDiscover", () -> LogicalDrive.apiDiscover("", "0", "0", new ArrayList<>()));
        code("Extend.apiSetAttribute", () -> Extend.apiSetAttribute("", "0", "0", "0", t));
        code("Enclosure.apiSetAttribute", () -> Enclosure.apiSetAttribute("", "0", "0", t));
        code("Enclosure.apiAction", () -> Enclosure.apiAction("", "0", "0", "noSuchAction", ""));
        code("Enclosure.apiDiscover", () -> Enclosure.apiDiscover("", "0", "0", new ArrayList<>()));
        code("Battery.apiSetAttribute", () -> Battery.apiSetAttribute("", "0", t));
        code("Battery.apiAction", () -> Battery.apiAction("", "0", "noSuchAction", ""));
    }

    private void controller(String s, String c) {
        String at = "controller " + c;
        List<String> getKeys = words.words("controller.get");
        get("Controller.apiGetAttribute " + at, getKeys, false, t -> Controller.apiGetAttribute(s, c, t));
        set("Controller.apiSetAttribute " + at, words.words("controller.set"), getKeys,
                t -> Controller.apiGetAttribute(s, c, t), t -> Controller.apiSetAttribute("", c, t));
        for (String kind : words.words("controller.kinds")) {
            list("Controller.apiDiscover " + kind + " " + at, l -> Controller.apiDiscover("", c, kind, l));
        }
        code("Controller.apiAction unknown " + at, () -> Controller.apiAction(s, c, "noSuchAction", ""));
        code("Controller.apiAction without parameters " + at,
                () -> Controller.apiAction(s, c, "logicalDriveCreateBySize", ""));
        text("Controller.getEvents " + at, () -> Controller.getEvents("", c));
        get("Battery.apiGetAttribute " + at, words.words("battery.get"), false,
                t -> Battery.apiGetAttribute("", c, t));

        for (String ld : found(l -> Controller.apiDiscover("", c, "LD", l))) {
            String ldAt = at + " logical drive " + ld;
            List<String> keys = words.words("logicalDrive.get");
            get("LogicalDrive.apiGetAttribute " + ldAt, keys, false, t -> LogicalDrive.apiGetAttribute("", c, ld, t));
            get("LogicalDrive.apiGetAttribute progress " + ldAt, words.words("logicalDrive.slow"), true,
                    t -> LogicalDrive.apiGetAttribute("", c, ld, t));
            set("LogicalDrive.apiSetAttribute " + ldAt, words.words("logicalDrive.set"), keys,
                    t -> LogicalDrive.apiGetAttribute("", c, ld, t), t -> LogicalDrive.apiSetAttribute("", c, ld, t));
            code("LogicalDrive.apiAction unknown " + ldAt,
                    () -> LogicalDrive.apiAction("", c, ld, "noSuchAction", ""));
            code("LogicalDrive.apiAction without parameters " + ldAt,
                    () -> LogicalDrive.apiAction("", c, ld, "migrationStart", ""));
        }
        for (String pd : found(l -> Controller.apiDiscover("", c, "PD", l))) {
            String pdAt = at + " physical drive " + pd;
            List<String> keys = words.words("physicalDrive.get");
            list("PhysicalDrive.apiDiscover " + pdAt, l -> PhysicalDrive.apiDiscover("", c, pd, l));
            get("PhysicalDrive.apiGetAttribute " + pdAt, keys, false, t -> PhysicalDrive.apiGetAttribute("", c, pd, t));
            set("PhysicalDrive.apiSetAttribute " + pdAt, words.words("physicalDrive.set"), keys,
                    t -> PhysicalDrive.apiGetAttribute("", c, pd, t),
                    t -> PhysicalDrive.apiSetAttribute("", c, pd, t));
            code("PhysicalDrive.apiAction unknown " + pdAt,
                    () -> PhysicalDrive.apiAction("", c, pd, "noSuchAction", ""));
            for (String e : found(l -> PhysicalDrive.apiDiscover("", c, pd, l))) {
                String eAt = pdAt + " extent " + e;
                get("Extend.apiGetAttribute " + eAt, words.words("extent.get"), false,
                        t -> Extend.apiGetAttribute("", c, pd, e, t));
                code("Extend.apiAction unknown " + eAt, () -> Extend.apiAction("", c, pd, e, "noSuchAction", ""));
                code("Extend.apiAction without parameters " + eAt,
                        () -> Extend.apiAction("", c, pd, e, "extentSplit", ""));
            }
        }
        for (String ec : found(l -> Controller.apiDiscover("", c, "EC", l))) {
            get("Enclosure.apiGetAttribute " + at + " enclosure " + ec, words.words("enclosure.get"), false,
                    t -> Enclosure.apiGetAttribute("", c, ec, t));
        }
    }
}
