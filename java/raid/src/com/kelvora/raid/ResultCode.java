package com.kelvora.raid;

import java.util.Map;

/**
 * The bridge's result codes and their meaning.
 *
 * <p>Small codes are the bridge's own; any other non-zero code is a status
 * passed through from the RAID library. A few codes mean different things
 * depending on the method (8 is "settings unreadable" for
 * {@link PhysicalDrive#apiSetAttribute} but "unknown action or missing
 * parameter" for {@link Controller#apiAction}); {@link #describe(int)} gives
 * the wording that covers every use.
 */
public final class ResultCode {
    /** Success. */
    public static final int SUCCESS = 0;
    /** The RAID library did not initialise ({@link Host#apiInitiate()}). */
    public static final int INITIALISATION_FAILED = 1;
    /** The controllers could not be enumerated. */
    public static final int ENUMERATION_FAILED = 2;
    /** No controller is present. */
    public static final int NO_CONTROLLER = 3;
    /** The controller information could not be read. */
    public static final int CONTROLLER_UNREADABLE = 5;
    /** The physical drive information could not be read. */
    public static final int PHYSICAL_DRIVE_UNREADABLE = 7;
    /**
     * Settings unreadable (physical drive), unknown action / missing parameter (controller), or a name too long
     * or holding U+0000 (logical drive, new array).
     */
    public static final int SETTINGS_OR_ACTION = 8;
    /** The enclosure information could not be read. */
    public static final int ENCLOSURE_UNREADABLE = 11;
    /** The physical drive action is not known. */
    public static final int UNKNOWN_PHYSICAL_DRIVE_ACTION = 12;
    /** The physical drive list or information could not be read. */
    public static final int PHYSICAL_DRIVE_LIST_UNREADABLE = 13;
    /** The logical drive action is not known, or a parameter it needs is missing. */
    public static final int UNKNOWN_LOGICAL_DRIVE_ACTION = 15;
    /** The extent action is not known, or a parameter it needs is missing. */
    public static final int UNKNOWN_EXTENT_ACTION = 16;
    /** The battery information could not be read. */
    public static final int BATTERY_UNREADABLE = 17;
    /** An attribute key was not recognised. */
    public static final int UNRECOGNISED_KEY = 256;

    private static final Map<Integer, String> MEANINGS = Map.ofEntries(
            Map.entry(SUCCESS, "success"),
            Map.entry(INITIALISATION_FAILED, "library initialisation failed"),
            Map.entry(ENUMERATION_FAILED, "controller enumeration failed"),
            Map.entry(NO_CONTROLLER, "no controller present"),
            Map.entry(CONTROLLER_UNREADABLE, "controller information unreadable"),
            Map.entry(PHYSICAL_DRIVE_UNREADABLE, "physical drive information unreadable"),
            Map.entry(SETTINGS_OR_ACTION, "settings unreadable, unknown action, missing parameter or name refused"),
            Map.entry(ENCLOSURE_UNREADABLE, "enclosure information unreadable"),
            Map.entry(UNKNOWN_PHYSICAL_DRIVE_ACTION, "unknown physical drive action"),
            Map.entry(PHYSICAL_DRIVE_LIST_UNREADABLE, "physical drive information unreadable"),
            Map.entry(UNKNOWN_LOGICAL_DRIVE_ACTION, "unknown logical drive action or missing parameter"),
            Map.entry(UNKNOWN_EXTENT_ACTION, "unknown extent action or missing parameter"),
            Map.entry(BATTERY_UNREADABLE, "battery information unreadable"),
            Map.entry(UNRECOGNISED_KEY, "unrecognised attribute key"));

    private ResultCode() {
    }

    /**
     * Says in words what a result code means.
     *
     * @param code a result code from any peer method
     * @return the meaning, or "library status 0x..." for a status passed
     *         through from the RAID library
     */
    public static String describe(int code) {
        String meaning = MEANINGS.get(code);
        return meaning != null ? meaning : String.format("library status 0x%X", code);
    }

    /**
     * Formats a result code with its meaning, e.g. "17 (battery information unreadable)".
     *
     * @param code a result code from any peer method
     * @return the code and its meaning
     */
    public static String format(int code) {
        return code + " (" + describe(code) + ")";
    }

    /**
     * Tells whether a code reports success.
     *
     * @param code a result code from any peer method
     * @return true for 0
     */
    public static boolean isSuccess(int code) {
        return code == SUCCESS;
    }
}
