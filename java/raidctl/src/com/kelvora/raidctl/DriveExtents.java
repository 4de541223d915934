package com.kelvora.raidctl;

import java.util.Hashtable;
import java.util.Locale;

import com.kelvora.raid.PhysicalDrive;

/** A physical drive's extent listing, as every attribute request of the drive answers it. */
final class DriveExtents {
    private final Hashtable<String, String> attributes;

    private DriveExtents(Hashtable<String, String> attributes) {
        this.attributes = attributes;
    }

    /** Reads the listing, or throws when the drive cannot be read. */
    static DriveExtents read(String controller, String drive) {
        Hashtable<String, String> attributes = new Hashtable<>();
        BridgeFailure.check("cannot read physical drive " + Ids.show(drive) + " of controller " + Ids.show(controller),
                PhysicalDrive.apiGetAttribute("", controller, drive, attributes));
        return new DriveExtents(attributes);
    }

    private static String key(int position, String name) {
        return String.format(Locale.ROOT, "ext%03d:%s", position, name);
    }

    /** How many extents the drive has. */
    int count() {
        int n = 0;
        while (attributes.containsKey(key(n, "status"))) {
            n++;
        }
        return n;
    }

    /** Whether the extent at this position is free for a new array. */
    boolean free(int position) {
        return "0".equals(attributes.get(key(position, "status")));
    }

    /** The extent's use as the library numbers it (0 free, 1 array member, 2 dedicated spare, 3 global spare); -1 unread. */
    int use(int position) {
        try {
            return Integer.parseInt(attributes.get(key(position, "status")));
        } catch (NumberFormatException | NullPointerException unread) {
            return -1;
        }
    }

    /** The logical drive the extent serves or is dedicated to, as the library lists it. */
    String array(int position) {
        return Ids.show(String.valueOf(attributes.get(key(position, "arrayID"))));
    }

    /** Whether the drive has failed: it has extents and none of them works. */
    boolean failed() {
        int n = count();
        for (int i = 0; i < n; i++) {
            if ("1".equals(attributes.get(key(i, "functionalStatus")))) {
                return false;
            }
        }
        return n > 0;
    }

    /** Sectors of the drive's largest free extent; 0 when it has none. */
    long largestFree() {
        long largest = 0;
        for (int i = 0, n = count(); i < n; i++) {
            if (free(i)) {
                try {
                    largest = Math.max(largest, Long.parseUnsignedLong(attributes.get(key(i, "size"))) / 512);
                } catch (NumberFormatException notANumber) {
                    // an extent without a readable size offers nothing
                }
            }
        }
        return largest;
    }
}
