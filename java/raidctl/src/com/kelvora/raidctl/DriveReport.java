package com.kelvora.raidctl;

import java.time.Instant;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import com.kelvora.raid.PhysicalDrive;
import com.kelvora.raid.ResultCode;

/**
 * One physical drive's attributes as {@link PhysicalDrive#apiGetAttribute}
 * answers them, and their rendering for the console: identity, size,
 * location, features, media patrol, identify indicator, extents and the
 * bad-sector log.
 */
final class DriveReport {
    /** The live keys asked for; every fixed attribute and the extent listing come anyway. */
    private static final String[] LIVE_KEYS = {
        "patrolState", "patrolProgress", "patrolStartTime", "patrolLoopCount", "patrolErrorCount",
        "identifyState", "BSLLog",
    };

    private static final Map<String, String> PATROL_STATES = Map.of(
            "0", "not running", "1", "running", "2", "paused", "3", "stopped", "4", "finished");
    private static final Map<String, String> ASSIGNMENTS = Map.of(
            "0", "free", "1", "in logical drive", "2", "dedicated spare of logical drive", "3", "global spare",
            "4", "not valid", "5", "unassigned");
    private static final Map<String, String> MAINTENANCE = Map.of(
            "1", "rebuilding", "2", "failed", "3", "synchronizing", "4", "initializing",
            "5", "media patrol", "6", "predictive failure");
    private static final Pattern BAD_SECTOR = Pattern.compile(
            "<BSLLog><LBA>0x([0-9a-fA-F]+)</LBA><Count>0x *([0-9a-fA-F]+)</Count>"
            + "<Status>0x *([0-9a-fA-F]+)</Status><Flags>0x *([0-9a-fA-F]+)</Flags></BSLLog>");
    /** Times as every output writes them: UTC, marked Z. */
    private static final DateTimeFormatter TIME = EventsCommand.TIME;

    private final Hashtable<String, String> attributes;
    private final int code;
    private final String controller;
    private final String drive;
    private Map<Integer, List<Integer>> rebuildTargets;

    private DriveReport(Hashtable<String, String> attributes, int code, String controller, String drive) {
        this.attributes = attributes;
        this.code = code;
        this.controller = controller;
        this.drive = drive;
    }

    /** Reads a drive; a drive whose information is unreadable has {@link #readable()} false. */
    static DriveReport read(String controller, String drive) {
        Hashtable<String, String> attributes = new Hashtable<>();
        for (String key : LIVE_KEYS) {
            attributes.put(key, "");
        }
        int code = PhysicalDrive.apiGetAttribute("", controller, drive, attributes);
        return new DriveReport(attributes, code, controller, drive);
    }

    /**
     * Reads a drive's fixed attributes and extents only (the bridge puts
     * them on every call), none of its live values: enough to tell what its
     * extents serve.
     */
    static DriveReport readExtents(String controller, String drive) {
        Hashtable<String, String> attributes = new Hashtable<>();
        int code = PhysicalDrive.apiGetAttribute("", controller, drive, attributes);
        return new DriveReport(attributes, code, controller, drive);
    }

    /** Reads a drive, or throws when its information cannot be read. */
    static DriveReport require(String controller, String drive) {
        DriveReport report = read(controller, drive);
        if (!report.readable()) {
            throw new BridgeFailure("cannot read physical drive " + drive + " of controller " + controller,
                    report.code);
        }
        return report;
    }

    /** Whether the drive's information record was read (the fixed attributes are there). */
    boolean readable() {
        return attributes.containsKey("driveModel");
    }

    /** The result code of the read: 0, or the status of a live value that could not be read. */
    int code() {
        return code;
    }

    /** Prints the whole drive under a heading at {@code depth}. */
    void print(Outline outline, int depth, String drive) {
        outline.heading(depth, "Physical drive " + Ids.show(drive));
        if (!readable()) {
            return;
        }
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("model", get("driveModel"));
        fields.put("serial number", get("driveSN"));
        fields.put("firmware", get("firmwareVersion"));
        fields.put("size", size(get("driveSize")));
        fields.put("port", get("portNumber"));
        fields.put("enclosure", Ids.show(get("enclosureID")));
        fields.put("slot", get("carrierIDInEnclosure"));
        fields.put("features", features());
        fields.put("transfer modes", transferModes());
        fields.put("media patrol", patrol());
        fields.put("identify", identify());
        outline.fields(depth + 1, fields);
        printExtents(outline, depth + 1);
        printBadSectors(outline, depth + 1);
    }

    /** A few lines for the machine tree: model, size and what each extent is used for. */
    Map<String, String> summary() {
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("model", get("driveModel"));
        fields.put("size", size(get("driveSize")));
        List<String> uses = new ArrayList<>();
        for (int i = 0; attributes.containsKey(String.format(Locale.ROOT, "ext%03d:status", i)); i++) {
            String p = String.format(Locale.ROOT, "ext%03d:", i);
            String status = get(p + "status");
            StringBuilder use = new StringBuilder(ASSIGNMENTS.getOrDefault(status, "status " + status));
            if ("1".equals(status) || "2".equals(status)) {
                use.append(' ').append(Ids.show(get(p + "arrayID")));
            }
            if (!"1".equals(get(p + "functionalStatus"))) {
                use.append(" (failed)");
            }
            String maintenance = maintenance(p);
            if (!maintenance.isEmpty() && !"failed".equals(maintenance)) {
                use.append(" (").append(maintenance).append(')');
            }
            uses.add(Units.bytes(parse(get(p + "size"))) + " " + use);
        }
        fields.put("extents", uses.isEmpty() ? "none" : String.join("; ", uses));
        return fields;
    }

    private static long parse(String bytes) {
        try {
            return Long.parseUnsignedLong(bytes);
        } catch (NumberFormatException notANumber) {
            return 0;
        }
    }

    /** The supported features, each with its switch, e.g. "write cache on, SMART on, NCQ off". */
    String features() {
        List<String> features = new ArrayList<>();
        feature(features, "write cache", "writeCacheSupport", "writeCacheEnabled");
        feature(features, "SMART", "smartSupport", "smartEnabled");
        feature(features, "NCQ", "NCQSupport", "NCQEnabled");
        feature(features, "TCQ", "TCQSupport", "TCQEnabled");
        feature(features, "3 Gb/s", "3GTransferSupported", "3GTransferState");
        return features.isEmpty() ? "none" : String.join(", ", features);
    }

    /** The media patrol's state and progress, e.g. "running, 37% done; 2 loops completed, 0 errors; started ...". */
    String patrol() {
        String state = PATROL_STATES.get(get("patrolState"));
        if (state == null) {
            return "unreadable";
        }
        if ("0".equals(get("patrolState"))) {
            return state;
        }
        StringBuilder text = new StringBuilder(state).append(", ").append(get("patrolProgress")).append("% done; ")
                .append(get("patrolLoopCount")).append(" loops completed, ").append(get("patrolErrorCount"))
                .append(" errors");
        String started = time(get("patrolStartTime"));
        if (started != null) {
            text.append("; started ").append(started);
        }
        return text.toString();
    }

    /** The identify indicator: "on", "off" or "unreadable". */
    String identify() {
        String state = get("identifyState");
        return state.isEmpty() ? "unreadable" : "0".equals(state) ? "off" : "on";
    }

    /** Prints the extent listing, one line per extent, by position. */
    void printExtents(Outline outline, int depth) {
        List<String> lines = new ArrayList<>();
        for (int i = 0; attributes.containsKey(String.format(Locale.ROOT, "ext%03d:status", i)); i++) {
            String p = String.format(Locale.ROOT, "ext%03d:", i);
            StringBuilder line = new StringBuilder().append(i).append(": ").append(size(get(p + "size")))
                    .append(" from LBA ").append(get(p + "startLBA")).append(", ");
            String status = get(p + "status");
            line.append(ASSIGNMENTS.getOrDefault(status, "status " + status));
            if ("1".equals(status) || "2".equals(status)) {
                line.append(' ').append(Ids.show(get(p + "arrayID")));
            }
            line.append(", ").append("1".equals(get(p + "functionalStatus")) ? "functional" : "failed");
            String maintenance = maintenance(p);
            if (!maintenance.isEmpty() && !("failed".equals(maintenance) && !"1".equals(get(p + "functionalStatus")))) {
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
    void printBadSectors(Outline outline, int depth) {
        String log = get("BSLLog");
        if (log.isEmpty()) {
            outline.heading(depth, "Bad sectors: unreadable");
            return;
        }
        List<String> lines = new ArrayList<>();
        Matcher entry = BAD_SECTOR.matcher(log);
        while (entry.find()) {
            long count = Long.parseLong(entry.group(2), 16);
            lines.add("LBA " + Long.parseUnsignedLong(entry.group(1), 16) + ": " + count
                    + (count == 1 ? " sector" : " sectors") + ", status 0x" + entry.group(3)
                    + ", flags 0x" + entry.group(4));
        }
        outline.heading(depth, lines.isEmpty() ? "Bad sectors: none" : "Bad sectors");
        for (String line : lines) {
            outline.heading(depth + 1, line);
        }
    }

    /**
     * What is being done to the extent at listing prefix {@code p}, "" for
     * nothing. The library marks every member extent of a rebuilding logical
     * drive as rebuilding; the log names the drives the rebuild writes onto,
     * so this drive's extent reads "rebuild target" or "rebuild source".
     */
    private String maintenance(String p) {
        String code = get(p + "maintenanceStatus");
        if ("0".equals(code) || code.isEmpty()) {
            return "";
        }
        if (!"1".equals(code)) {
            return MAINTENANCE.getOrDefault(code, "maintenance " + code);
        }
        try {
            int array = Integer.parseInt(get(p + "arrayID"));
            if (rebuildTargets == null) {
                rebuildTargets = Data.rebuildTargets(Integer.parseInt(controller.trim()));
            }
            List<Integer> targets = rebuildTargets.getOrDefault(array, List.of());
            if (targets.isEmpty()) {
                return "rebuilding";
            }
            return targets.contains(Integer.parseInt(drive.trim())) ? "rebuild target" : "rebuild source";
        } catch (NumberFormatException notANumber) {
            return "rebuilding";
        }
    }

    /**
     * Whether this drive fails logical drive {@code array} as its member:
     * "failed" when its extent there does not work, "missing" when it has
     * none there, null when it serves.
     */
    String memberState(int array) {
        for (int i = 0; attributes.containsKey(String.format(Locale.ROOT, "ext%03d:status", i)); i++) {
            String p = String.format(Locale.ROOT, "ext%03d:", i);
            if (!"1".equals(get(p + "status"))) {
                continue;
            }
            try {
                if (Integer.parseInt(get(p + "arrayID")) != array) {
                    continue;
                }
            } catch (NumberFormatException notANumber) {
                continue;
            }
            return "1".equals(get(p + "functionalStatus")) && !"2".equals(get(p + "maintenanceStatus")) ? null : "failed";
        }
        return "missing";
    }

    private String get(String key) {
        String value = attributes.get(key);
        return value != null ? value : "";
    }

    private void feature(List<String> features, String name, String supportKey, String enabledKey) {
        if (!"0".equals(get(supportKey))) {
            features.add(name + ("0".equals(get(enabledKey)) ? " off" : " on"));
        }
    }

    private String transferModes() {
        List<String> modes = new ArrayList<>();
        if (!"0".equals(get("ultraDMASupport"))) {
            modes.add("Ultra DMA " + get("ultraDMAMode"));
        }
        if (!"0".equals(get("multiWordDMASupport"))) {
            modes.add("multiword DMA " + get("multiWordDMAMode"));
        }
        modes.add("PIO " + get("pioMode"));
        return String.join(", ", modes);
    }

    /** A size in bytes as decimal units and 512-byte sectors, e.g. "500.11 GB (976773168 sectors)". */
    static String size(String bytes) {
        try {
            long value = Long.parseUnsignedLong(bytes);
            return Units.bytes(value) + " (" + Long.toUnsignedString(value / 512) + " sectors)";
        } catch (NumberFormatException notANumber) {
            return bytes;
        }
    }

    private static String time(String seconds) {
        try {
            long value = Long.parseLong(seconds);
            return value > 0 ? TIME.format(Instant.ofEpochSecond(value)) : null;
        } catch (NumberFormatException notANumber) {
            return null;
        }
    }

    /** Prints a result code problem in place, as the show command does. */
    static String unreadable(String what, int code) {
        return what + ": unreadable, result code " + BridgeFailure.format(code);
    }
}
