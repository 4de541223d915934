package com.kelvora.raidctl.model;

import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.render.Units;
import java.time.Instant;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.api.BadSector;
import com.kelvora.raid.api.ExtentInfo;
import com.kelvora.raid.api.ExtentMaintenance;
import com.kelvora.raid.api.ExtentUse;
import com.kelvora.raid.api.MediaPatrol;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.PhysicalDriveInfo;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;

/**
 * One physical drive as the typed read gives it, and its rendering for the
 * console: identity, size, location, features, media patrol, identify
 * indicator, extents and the bad-sector log.
 */
public final class DriveReport {
    /** Times as every output writes them: UTC, marked Z. */

    private final PhysicalDriveInfo info;
    private final int code;
    private final RaidController controller;
    private Map<Integer, List<Integer>> rebuildTargets;

    private DriveReport(PhysicalDriveInfo info, int code, RaidController controller) {
        this.info = info;
        this.code = code;
        this.controller = controller;
    }

    /** A drive read elsewhere (say with the whole machine), with the rebuild targets of its controller. */
    public static DriveReport of(PhysicalDriveInfo info, RaidController controller,
            Map<Integer, List<Integer>> rebuildTargets) {
        DriveReport report = new DriveReport(info, ResultCode.SUCCESS, controller);
        report.rebuildTargets = rebuildTargets;
        return report;
    }

    /**
     * Reads drive {@code drive} of controller {@code c}; a drive whose
     * information cannot be read has {@link #readable()} false and the
     * failing result code.
     */
    public static DriveReport read(RaidController c, int drive) {
        try {
            return new DriveReport(c.physicalDrive(drive).info(), ResultCode.SUCCESS, c);
        } catch (RaidException e) {
            return new DriveReport(null, e.code(), c);
        }
    }

    /**
     * The drives each logical drive's latest rebuild writes onto, as the
     * controller's log names them; empty when the log cannot be read
     * (every member of a rebuilding array then reads as being rebuilt).
     */
    public static Map<Integer, List<Integer>> rebuildTargets(RaidController c) {
        try {
            return MemberHealth.rebuildTargets(c.events());
        } catch (RaidException unreadable) {
            return Map.of();
        }
    }

    /** Whether the drive was read. */
    public boolean readable() {
        return info != null;
    }

    /** The result code of the read: 0, or the status of the read that failed. */
    public int code() {
        return code;
    }

    /** The drive as read; null when it was not. */
    public PhysicalDriveInfo info() {
        return info;
    }

    /** Prints the whole drive under a heading at {@code depth}. */
    public void print(Outline outline, int depth, int drive) {
        outline.heading(depth, "Physical drive " + drive);
        if (!readable()) {
            return;
        }
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("model", info.model());
        fields.put("serial number", info.serialNumber());
        fields.put("firmware", info.firmware());
        fields.put("size", size(info.sizeBytes()));
        fields.put("port", Integer.toString(Documents.port(info)));
        fields.put("enclosure", Integer.toString(info.enclosureId()));
        fields.put("slot", Integer.toString(info.carrier()));
        fields.put("features", features());
        fields.put("transfer modes", transferModes());
        fields.put("media patrol", patrol());
        fields.put("identify", identify());
        outline.fields(depth + 1, fields);
        printExtents(outline, depth + 1);
        printBadSectors(outline, depth + 1);
    }

    /** A few lines for the machine tree: model, size and what each extent is used for. */
    public Map<String, String> summary() {
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("model", info.model());
        fields.put("size", size(info.sizeBytes()));
        List<String> uses = new ArrayList<>();
        for (ExtentInfo e : info.extents()) {
            StringBuilder use = new StringBuilder(use(e));
            if (!e.functional()) {
                use.append(" (failed)");
            }
            String maintenance = maintenance(e);
            if (!maintenance.isEmpty() && !"failed".equals(maintenance)) {
                use.append(" (").append(maintenance).append(')');
            }
            uses.add(Units.bytes(e.sizeBytes()) + " " + use);
        }
        fields.put("extents", uses.isEmpty() ? "none" : String.join("; ", uses));
        return fields;
    }

    /** The supported features, each with its switch, e.g. "write cache on, SMART on, NCQ off". */
    public String features() {
        List<String> features = new ArrayList<>();
        feature(features, "write cache", info.writeCache().supportByte(), info.writeCache().enabledByte());
        feature(features, "SMART", info.smart().supportByte(), info.smart().enabledByte());
        feature(features, "NCQ", info.ncq().supportByte(), info.ncq().enabledByte());
        feature(features, "TCQ", info.tcq().supportByte(), info.tcq().enabledByte());
        feature(features, "3 Gb/s", info.threeGigabitTransfer().supportByte(),
                info.threeGigabitTransfer().enabledByte());
        return features.isEmpty() ? "none" : String.join(", ", features);
    }

    /** The media patrol's state and progress, e.g. "running, 37% done; 2 loops completed, 0 errors; started ...". */
    public String patrol() {
        MediaPatrol p = info.patrol();
        if (!p.started()) {
            return p.stateDescription();
        }
        StringBuilder text = new StringBuilder(p.stateDescription()).append(", ").append(p.progress())
                .append("% done; ").append(p.loops()).append(" loops completed, ").append(p.errors())
                .append(" errors");
        if (p.startTime() != null) {
            text.append("; started ").append(Units.time(p.startTime()));
        }
        return text.toString();
    }

    /** The identify indicator: "on" or "off". */
    public String identify() {
        return info.identifyState() == 0 ? "off" : "on";
    }

    /** Prints the extent listing, one line per extent, by position. */
    public void printExtents(Outline outline, int depth) {
        List<String> lines = new ArrayList<>();
        for (ExtentInfo e : info.extents()) {
            StringBuilder line = new StringBuilder().append(e.position()).append(": ").append(size(e.sizeBytes()))
                    .append(" from LBA ").append(Long.toUnsignedString(e.startLba())).append(", ").append(use(e))
                    .append(", ").append(e.functional() ? "functional" : "failed");
            String maintenance = maintenance(e);
            if (!maintenance.isEmpty() && !("failed".equals(maintenance) && !e.functional())) {
                line.append(", ").append(maintenance);
            }
            lines.add(line.toString());
        }
        outline.heading(depth, lines.isEmpty() ? "Extents: none" : "Extents");
        for (String line : lines) {
            outline.heading(depth + 1, line);
        }
    }

    /** Prints the bad-sector log, one line per entry. */
    public void printBadSectors(Outline outline, int depth) {
        List<String> lines = new ArrayList<>();
        for (BadSector b : info.badSectors()) {
            lines.add("LBA " + Long.toUnsignedString(b.lba()) + ": " + b.count()
                    + (b.count() == 1 ? " sector" : " sectors") + ", status 0x" + hex(b.status())
                    + ", flags 0x" + hex(b.flags()));
        }
        outline.heading(depth, lines.isEmpty() ? "Bad sectors: none" : "Bad sectors");
        for (String line : lines) {
            outline.heading(depth + 1, line);
        }
    }

    private static String hex(int word) {
        return Integer.toHexString(word);
    }

    /** What the extent serves, with the logical drive it serves, e.g. "in logical drive 0". */
    private static String use(ExtentInfo e) {
        return e.use().description() + (e.use().servesArray() ? " " + e.arrayId() : "");
    }

    /**
     * What is being done to the extent, "" for nothing. The library marks
     * every member extent of a rebuilding logical drive as rebuilding; the
     * log names the drives the rebuild writes onto, so this drive's extent
     * reads "rebuild target" or "rebuild source".
     */
    private String maintenance(ExtentInfo e) {
        ExtentMaintenance m = e.maintenance();
        if (m != ExtentMaintenance.FAILED && e.predictiveFailure()) {
            return "predictive failure";
        }
        if (m != ExtentMaintenance.REBUILDING) {
            return m.description();
        }
        if (rebuildTargets == null) {
            rebuildTargets = controller == null ? Map.of() : rebuildTargets(controller);
        }
        List<Integer> targets = rebuildTargets.getOrDefault(e.arrayId(), List.of());
        if (targets.isEmpty()) {
            return m.description();
        }
        return targets.contains(info.number()) ? "rebuild target" : "rebuild source";
    }

    /**
     * Whether this drive fails logical drive {@code array} as its member:
     * "failed" when its extent there does not work, "missing" when it has
     * none there, null when it serves.
     */
    public String memberState(int array) {
        for (ExtentInfo e : info.extents()) {
            if (e.use() != ExtentUse.IN_ARRAY || e.arrayId() != array) {
                continue;
            }
            return e.functional() && e.maintenance() != ExtentMaintenance.FAILED ? null : "failed";
        }
        return "missing";
    }

    private static void feature(List<String> features, String name, int support, int enabled) {
        if (support != 0) {
            features.add(name + (enabled == 0 ? " off" : " on"));
        }
    }

    private String transferModes() {
        List<String> modes = new ArrayList<>();
        if (info.ultraDmaSupport() != 0) {
            modes.add("Ultra DMA " + info.ultraDmaMode());
        }
        if (info.multiwordDmaSupport() != 0) {
            modes.add("multiword DMA " + info.multiwordDmaMode());
        }
        modes.add("PIO " + info.pioMode());
        return String.join(", ", modes);
    }

    /** A size in bytes as decimal units and 512-byte sectors, e.g. "500.11 GB (976773168 sectors)". */
    public static String size(long bytes) {
        return Units.bytes(bytes) + " (" + Long.toUnsignedString(Long.divideUnsigned(bytes, 512)) + " sectors)";
    }

    /** {@link #size(long)} for a decimal byte count; anything else as it is. */
    public static String size(String bytes) {
        try {
            return size(Long.parseUnsignedLong(bytes));
        } catch (NumberFormatException notANumber) {
            return bytes;
        }
    }

    /** Prints a result code problem in place, as the show command does. */
    public static String unreadable(String what, int code) {
        return what + ": unreadable, result code " + BridgeFailure.format(code);
    }
}
