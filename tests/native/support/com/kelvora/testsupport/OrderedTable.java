package com.kelvora.testsupport;

import java.util.Collections;
import java.util.Dictionary;
import java.util.Enumeration;
import java.util.LinkedHashMap;
import java.util.Map;

/** A dictionary whose keys() yields its keys in the order they were first put. */
public final class OrderedTable extends Dictionary<Object, Object> {
    private final Map<Object, Object> data = new LinkedHashMap<>();

    @Override public int size() { return data.size(); }
    @Override public boolean isEmpty() { return data.isEmpty(); }
    @Override public Enumeration<Object> keys() { return Collections.enumeration(data.keySet()); }
    @Override public Enumeration<Object> elements() { return Collections.enumeration(data.values()); }
    @Override public Object get(Object key) { return data.get(key); }
    @Override public Object put(Object key, Object value) { return data.put(key, value); }
    @Override public Object remove(Object key) { return data.remove(key); }
}
