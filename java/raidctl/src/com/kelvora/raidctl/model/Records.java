package com.kelvora.raidctl.model;

import com.kelvora.raidctl.render.ScriptLines;
import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The script renderer: what a command read as records for {@code -t SEP}
 * and {@code --export} (see {@link ScriptLines}): the fields and values
 * of its JSON document, one record per object.
 */
public final class Records {
    private Records() {
    }

    /**
     * The machine as records for a script: per controller a record, then
     * one per logical drive, physical drive and enclosure, each with its
     * kind ("controller", "logical_drive", "physical_drive", "enclosure")
     * first and its controller's index second.
     */
    public static List<Object> records(Model.Machine machine) {
        List<Object> out = new ArrayList<>();
        for (Model.ControllerData c : machine.controllers()) {
            Map<String, Object> whole = Documents.controller(c);
            Map<String, Object> own = new LinkedHashMap<>();
            own.put("kind", "controller");
            own.put("controller", whole.remove("index"));
            for (String list : new String[] {"logical_drives", "physical_drives", "enclosures", "errors"}) {
                whole.remove(list);
            }
            own.putAll(whole);
            out.add(own);
            c.arrays().forEach(a -> out.add(kind("logical_drive", c, Documents.array(a))));
            c.drives().forEach(d -> out.add(kind("physical_drive", c, Documents.physicalDrive(d))));
            c.enclosures().forEach(e -> out.add(kind("enclosure", c, Documents.enclosure(e))));
        }
        return out;
    }

    private static Map<String, Object> kind(String kind, Model.ControllerData c, Map<String, Object> fields) {
        Map<String, Object> m = new LinkedHashMap<>();
        m.put("kind", kind);
        m.put("controller", c.index());
        m.putAll(fields);
        return m;
    }

    /** Prints records for a script, and the document's error (if any) on {@code err}. */
    public static void script(PrintWriter out, PrintWriter err, ScriptLines.Form form, List<?> records,
            Map<String, Object> doc) {
        List<Object> steady = new ArrayList<>();
        records.forEach(r -> steady.add(steady(r)));
        ScriptLines.print(out, form, steady);
        if (doc.get("error") instanceof Map<?, ?> e) {
            err.println("raidctl: " + e.get("what") + ": " + e.get("message"));
            err.flush();
        }
    }

    /**
     * A record whose objects that may be null are there with null values,
     * so that every record of a kind has the same fields for a script.
     */
    public static Object steadyRecord(Object record) {
        return steady(record);
    }

    private static Object steady(Object record) {
        if (!(record instanceof Map<?, ?> m)) {
            return record;
        }
        Map<String, Object> out = new LinkedHashMap<>();
        m.forEach((k, v) -> out.put(String.valueOf(k), v));
        if (out.containsKey("activity") && out.get("activity") == null) {
            out.put("activity", nulls("kind", "state", "percent", "start_time"));
        }
        if (out.containsKey("battery") && out.get("battery") == null) {
            out.put("battery", nulls("present", "state_code", "temperature_celsius", "voltage_millivolts",
                    "remaining_capacity"));
        }
        return out;
    }

    private static Map<String, Object> nulls(String... keys) {
        Map<String, Object> m = new LinkedHashMap<>();
        for (String k : keys) {
            m.put(k, null);
        }
        return m;
    }
}
