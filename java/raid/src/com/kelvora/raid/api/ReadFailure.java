package com.kelvora.raid.api;

/**
 * A part of a controller that one read could not read.
 *
 * @param part what could not be read
 * @param number the logical or physical drive or enclosure number, -1 for the other parts
 * @param code the library's status (or the bridge's code) of the failure
 * @param message the failure in words
 */
public record ReadFailure(Part part, int number, int code, String message) {
    /** The parts of a controller a read asks for. */
    public enum Part {
        /** The controller's own information. */
        CONTROLLER,
        /** The battery record. */
        BATTERY,
        /** The list of logical drives. */
        LOGICAL_DRIVE_LIST,
        /** One logical drive. */
        LOGICAL_DRIVE,
        /** The list of physical drives. */
        PHYSICAL_DRIVE_LIST,
        /** One physical drive. */
        PHYSICAL_DRIVE,
        /** The list of enclosures. */
        ENCLOSURE_LIST,
        /** One enclosure. */
        ENCLOSURE,
        /** The event log. */
        EVENTS
    }

    /**
     * The part in words, e.g. "physical drive 3" or "the event log".
     *
     * @return the words
     */
    public String what() {
        switch (part) {
            case CONTROLLER:
                return "the controller";
            case BATTERY:
                return "the battery";
            case LOGICAL_DRIVE_LIST:
                return "the list of logical drives";
            case LOGICAL_DRIVE:
                return "logical drive " + number;
            case PHYSICAL_DRIVE_LIST:
                return "the list of physical drives";
            case PHYSICAL_DRIVE:
                return "physical drive " + number;
            case ENCLOSURE_LIST:
                return "the list of enclosures";
            case ENCLOSURE:
                return "enclosure " + number;
            default:
                return "the event log";
        }
    }
}
