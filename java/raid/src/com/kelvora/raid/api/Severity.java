package com.kelvora.raid.api;

/** How severe an event is, with the codes the event log gives. */
public enum Severity {
    /** Something happened. */
    INFORMATION(0),
    /** Something needs attention (a stopped operation). */
    WARNING(1),
    /** Something failed (a drive, a critical or offline array). */
    ERROR(2);

    private final int code;

    Severity(int code) {
        this.code = code;
    }

    /**
     * The code: 0 information, 1 warning, 2 error.
     *
     * @return the code
     */
    public int code() {
        return code;
    }

    /**
     * The severity of an event id: both bits 1 and 2 set is an error, both
     * bits 0 and 1 a warning, anything else information.
     *
     * @param id the event id
     * @return the severity
     */
    public static Severity ofEventId(long id) {
        if ((id & 6) == 6) {
            return ERROR;
        }
        return (id & 3) == 3 ? WARNING : INFORMATION;
    }
}
