package com.kelvora.raidctl.monitor;

/** How urgent an alert is, as syslog's priorities say it (RFC 5424 numbers). */
public enum Priority {
    /** An array offline: data cannot be reached. */
    CRIT(2, "crit"),
    /** Redundancy lost, a drive failed, a controller unreadable. */
    ERR(3, "err"),
    /** Something needs attention: no spare left, a sensor out of range. */
    WARNING(4, "warning"),
    /** Something got better: a finding cleared, a rebuild finished. */
    NOTICE(5, "notice"),
    /** For the record: an event of the library, a test alert. */
    INFO(6, "info");

    private final int code;
    private final String word;

    Priority(int code, String word) {
        this.code = code;
        this.word = word;
    }

    /**
     * The syslog number, 2 (crit) to 6 (info).
     *
     * @return the number
     */
    public int code() {
        return code;
    }

    /**
     * The syslog word: crit, err, warning, notice, info.
     *
     * @return the word
     */
    public String word() {
        return word;
    }
}
