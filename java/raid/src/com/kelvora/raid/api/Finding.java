package com.kelvora.raid.api;

/**
 * One thing the health judgement found wrong, with its severity and the
 * reason in words, e.g. {@code controller 0 logical drive 1 "Data": one
 * member failed (drive 3), no spare left to rebuild onto}.
 *
 * @param kind what was found
 * @param severity how bad it is
 * @param controller the controller's index, -1 for the machine
 * @param subject the kind of object it concerns
 * @param number the object's number (logical or physical drive, enclosure), -1 for a controller, its
 *        battery or the machine
 * @param part the part of the object, e.g. {@code fan 1} or {@code voltage}, empty for the whole object
 * @param reason the finding in words, beginning with the object
 */
public record Finding(Kind kind, HealthSeverity severity, int controller, Subject subject, int number,
        String part, String reason) {
    /** What a finding is about. */
    public enum Kind {
        /** The controllers could not be listed. */
        MACHINE_UNREADABLE,
        /** A controller's own information could not be read. */
        CONTROLLER_UNREADABLE,
        /** A part of a controller (a list, the battery, the log, an enclosure, a logical drive) could not be read. */
        PART_UNREADABLE,
        /** An array is offline. */
        ARRAY_OFFLINE,
        /** An array's redundancy is reduced and nothing rebuilds it. */
        ARRAY_DEGRADED,
        /** An array's redundancy is reduced and a rebuild restores it. */
        ARRAY_REBUILDING,
        /** An array's state is not one the judgement knows. */
        ARRAY_UNKNOWN,
        /** A member of an array could not be read. */
        MEMBER_UNREADABLE,
        /** An array's last rebuild ended without finishing. */
        REBUILD_ABORTED,
        /** An array that had a spare has none left. */
        NO_SPARE,
        /** A physical drive failed. */
        DRIVE_FAILED,
        /** A physical drive could not be read. */
        DRIVE_UNREADABLE,
        /** A physical drive's SMART predicts its failure. */
        SMART_PREDICTED_FAILURE,
        /** A sensor reading is out of its limits. */
        SENSOR_OUT_OF_LIMITS;

        /**
         * The kind as a lower-case word, e.g. "array_degraded".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /** The kinds of object a finding concerns. */
    public enum Subject {
        /** The whole machine. */
        MACHINE,
        /** A controller. */
        CONTROLLER,
        /** A logical drive. */
        LOGICAL_DRIVE,
        /** A physical drive. */
        PHYSICAL_DRIVE,
        /** An enclosure. */
        ENCLOSURE,
        /** A controller's battery. */
        BATTERY;

        /**
         * The subject as a lower-case word, e.g. "logical_drive".
         *
         * @return the word
         */
        public String word() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }
    }

    /**
     * What identifies the finding from one read to the next, whatever its
     * reason says: its kind and object, e.g. {@code array_degraded/0/logical_drive/1}
     * or {@code sensor_out_of_limits/0/enclosure/1/fan 2}.
     * A finding whose key appears or goes away is a transition.
     *
     * @return the key
     */
    public String key() {
        return kind.word() + "/" + controller + "/" + subject.word() + "/" + number + (part.isEmpty() ? "" : "/" + part);
    }
}
