package com.kelvora.raidctl.monitor;

import java.util.Map;

/** The machine as the monitor and the metrics see it: read afresh on every call. */
public interface MachineView extends AutoCloseable {
    /**
     * Looks at the machine once: the health judgement's findings, and the
     * events past each controller's cursor.
     *
     * @param cursors the event log positions read up to, by controller (none: a first look)
     * @return the look; a part that cannot be read is a finding, never an exception
     */
    Look look(Map<Integer, String> cursors);

    /**
     * The machine's metrics, read afresh.
     *
     * @return the text in Prometheus' exposition format
     */
    String metrics();

    /** Ends the library session. */
    @Override
    void close();
}
