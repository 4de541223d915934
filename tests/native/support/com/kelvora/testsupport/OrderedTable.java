package com.kelvora.testsupport;

import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.List;

/** A Hashtable whose keys() enumerates the keys in the order they were first put. */
public final class OrderedTable extends Hashtable<Object, Object> {
    private static final long serialVersionUID = 1L;

    private final List<Object> order = new ArrayList<>();

    @Override public synchronized Object put(Object key, Object value) {
        Object previous = super.put(key, value);
        if (previous == null) {
            order.add(key);
        }
        return previous;
    }

    @Override public synchronized Object remove(Object key) {
        Object previous = super.remove(key);
        if (previous != null) {
            order.remove(key);
        }
        return previous;
    }

    @Override public synchronized Enumeration<Object> keys() {
        return Collections.enumeration(new ArrayList<>(order));
    }
}
