package com.kelvora.testsupport;

import java.util.AbstractCollection;
import java.util.ArrayList;
import java.util.Iterator;

/** A collection of strings whose add or contains throws after a number of good calls. */
public final class ThrowingList extends AbstractCollection<String> {
    private final ArrayList<String> data = new ArrayList<>();
    private final String failing;
    private int goodCalls;

    /** @param failing "add", "contains" or "" */
    public ThrowingList(String failing, int goodCalls) {
        this.failing = failing;
        this.goodCalls = goodCalls;
    }

    private void maybeThrow(String method) {
        if (failing.equals(method) && goodCalls-- <= 0) {
            throw new IllegalStateException(method + " failed");
        }
    }

    @Override public boolean add(String s) {
        maybeThrow("add");
        return data.add(s);
    }

    @Override public boolean contains(Object o) {
        maybeThrow("contains");
        return data.contains(o);
    }

    @Override public Iterator<String> iterator() { return data.iterator(); }
    @Override public int size() { return data.size(); }
}
