package com.kelvora.raidctl;

import java.util.List;

import com.kelvora.raid.api.ExtentInfo;
import com.kelvora.raid.api.ExtentUse;

/** A physical drive's extent listing, as the typed read of the drive gives it. */
final class DriveExtents {
    private final List<ExtentInfo> extents;

    private DriveExtents(List<ExtentInfo> extents) {
        this.extents = extents;
    }

    /** Reads the listing, or throws when the drive cannot be read. */
    static DriveExtents read(String controller, String drive) {
        DriveReport report = DriveReport.read(controller, drive);
        if (!report.readable()) {
            throw new BridgeFailure("cannot read physical drive " + Ids.show(drive) + " of controller "
                    + Ids.show(controller), report.code());
        }
        return new DriveExtents(report.info().extents());
    }

    /** How many extents the drive has. */
    int count() {
        return extents.size();
    }

    private ExtentInfo at(int position) {
        return position >= 0 && position < extents.size() ? extents.get(position) : null;
    }

    /** Whether the extent at this position is free for a new array. */
    boolean free(int position) {
        ExtentInfo e = at(position);
        return e != null && e.use() == ExtentUse.FREE;
    }

    /** The code of the extent's use ({@link ExtentUse#code()}); -1 when the drive has no such extent. */
    int use(int position) {
        ExtentInfo e = at(position);
        return e == null ? -1 : e.use().code();
    }

    /** The logical drive the extent serves or is dedicated to, as the library lists it. */
    String array(int position) {
        ExtentInfo e = at(position);
        return e == null ? "null" : Integer.toString(e.arrayId());
    }

    /** Whether the drive has failed: it has extents and none of them works. */
    boolean failed() {
        return !extents.isEmpty() && extents.stream().noneMatch(ExtentInfo::functional);
    }

    /** Sectors of the drive's largest free extent; 0 when it has none. */
    long largestFree() {
        long largest = 0;
        for (ExtentInfo e : extents) {
            if (e.use() == ExtentUse.FREE) {
                largest = Math.max(largest, Long.divideUnsigned(e.sizeBytes(), 512));
            }
        }
        return largest;
    }
}
