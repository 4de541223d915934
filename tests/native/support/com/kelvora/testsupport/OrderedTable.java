package com.kelvora.testsupport;

import java.util.ArrayList;
import java.util.Collections;
import java.util.Dictionary;
import java.util.Enumeration;
import java.util.LinkedHashMap;

/** A dictionary that enumerates its keys in the order they were added and records every put. */
public final class OrderedTable extends Dictionary<Object, Object> {
    private final LinkedHashMap<Object, Object> data = new LinkedHashMap<>();
    private final ArrayList<String> puts = new ArrayList<>();

    public void add(Object key, Object value) { data.put(key, value); }

    /** Every put so far, as "key=value", in call order. */
    public String[] puts() { return puts.toArray(new String[0]); }

    @Override public int size() { return data.size(); }
    @Override public boolean isEmpty() { return data.isEmpty(); }
    @Override public Enumeration<Object> elements() { return Collections.enumeration(new ArrayList<>(data.values())); }
    @Override public Enumeration<Object> keys() { return Collections.enumeration(new ArrayList<>(data.keySet())); }
    @Override public Object get(Object key) { return data.get(key); }

    @Override public Object put(Object key, Object value) {
        puts.add(key + "=" + value);
        return data.put(key, value);
    }

    @Override public Object remove(Object key) { return data.remove(key); }
}
