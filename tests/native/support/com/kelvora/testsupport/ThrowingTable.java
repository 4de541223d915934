package com.kelvora.testsupport;

import java.util.Dictionary;
import java.util.Enumeration;
import java.util.Hashtable;

/**
 * A dictionary that throws from one chosen method, after an optional number of good calls; or, with
 * "nullKeys", whose keys() answers null.
 */
public final class ThrowingTable extends Dictionary<Object, Object> {
    private final Hashtable<Object, Object> data = new Hashtable<>();
    private final String failing;
    private int goodCalls;

    /** @param failing one of "keys", "hasMoreElements", "nextElement", "get", "put", "nullKeys" or "" */
    public ThrowingTable(String failing, int goodCalls) {
        this.failing = failing;
        this.goodCalls = goodCalls;
    }

    public void add(Object key, Object value) { data.put(key, value); }

    private void maybeThrow(String method) {
        if (failing.equals(method) && goodCalls-- <= 0) {
            throw new IllegalStateException(method + " failed");
        }
    }

    @Override public int size() { return data.size(); }
    @Override public boolean isEmpty() { return data.isEmpty(); }
    @Override public Enumeration<Object> elements() { return data.elements(); }

    @Override public Enumeration<Object> keys() {
        maybeThrow("keys");
        if (failing.equals("nullKeys")) return null;
        Enumeration<Object> inner = data.keys();
        return new Enumeration<Object>() {
            @Override public boolean hasMoreElements() {
                maybeThrow("hasMoreElements");
                return inner.hasMoreElements();
            }
            @Override public Object nextElement() {
                maybeThrow("nextElement");
                return inner.nextElement();
            }
        };
    }

    @Override public Object get(Object key) {
        maybeThrow("get");
        return data.get(key);
    }

    @Override public Object put(Object key, Object value) {
        maybeThrow("put");
        return data.put(key, value);
    }

    @Override public Object remove(Object key) { return data.remove(key); }
}
