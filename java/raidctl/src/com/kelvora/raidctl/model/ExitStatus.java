package com.kelvora.raidctl.model;

/**
 * The exit statuses of a run ({@code status} has its own bit mask beside
 * them): what the documents' errors carry as {@code exit_status} and what
 * the run ends with.
 */
public final class ExitStatus {
    private ExitStatus() {
    }

    /** The RAID library or the bridge refused, or something could not be read. */
    public static final int FAILURE = 1;
    /** A usage error: an unknown command, option, controller, drive, level or size; nothing was changed. */
    public static final int USAGE = 2;
}
