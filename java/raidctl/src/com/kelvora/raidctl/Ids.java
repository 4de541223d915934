package com.kelvora.raidctl;

/** Object identifiers as the bridge lists them ("002") and as the console shows them ("2"). */
final class Ids {
    private Ids() {
    }

    /** A decimal identifier without its leading zeros; anything else as it is. */
    static String show(String id) {
        try {
            return Long.toString(Long.parseLong(id));
        } catch (NumberFormatException notDecimal) {
            return id;
        }
    }
}
