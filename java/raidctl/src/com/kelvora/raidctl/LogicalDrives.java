package com.kelvora.raidctl;

import java.math.BigDecimal;
import java.math.RoundingMode;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

import com.kelvora.raid.Controller;
import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.ResultCode;

/**
 * Reading, describing and printing logical drives, and the conversions
 * between what a user types and what the bridge takes: RAID levels (the
 * library numbers RAID 10, 50 and 60 as 16, 80 and 96), sizes in binary
 * units, and drive lists.
 */
final class LogicalDrives {
    private static final String[] UNITS = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

    private LogicalDrives() {
    }

    /** {@code ld list} for a script: one record per logical drive, as its {@code --json} lists them. */
    static int script(picocli.CommandLine cli, String only, Output.Script script) {
        return Data.print(cli.getOut(), cli.getErr(), "ld list", Data.indexes(cli, java.util.Arrays.asList(only)),
                true, script, "logical_drives", (doc, read) -> {
                    doc.put("logical_drives", Data.placed(read, c -> c.arrays().stream().map(Data::array).toList()));
                    return null;
                });
    }

    /** The logical drive identifiers of a controller, in the library's order. */
    static List<String> list(String controller) {
        List<String> ids = new ArrayList<>();
        BridgeFailure.check("cannot list the logical drives of controller " + controller,
                Controller.apiDiscover("", controller, "LD", ids));
        return ids;
    }

    /** Reads the given keys of one logical drive; throws when the bridge reports a failure. */
    static Map<String, String> read(String controller, String drive, String... keys) {
        Hashtable<String, String> table = new Hashtable<>();
        for (String key : keys) {
            table.put(key, "");
        }
        BridgeFailure.check("cannot read logical drive " + drive + " of controller " + controller,
                LogicalDrive.apiGetAttribute("", controller, drive, table));
        return table;
    }

    /** The RAID level as users know it: 10, 50 and 60 for the library's 16, 80 and 96. */
    static String levelName(String libraryLevel) {
        switch (libraryLevel) {
            case "16":
                return "10";
            case "80":
                return "50";
            case "96":
                return "60";
            default:
                return libraryLevel;
        }
    }

    /** The library's number for a RAID level typed by a user (10, 50 and 60 become 16, 80 and 96). */
    static int libraryLevel(int level) {
        switch (level) {
            case 10:
                return 16;
            case 50:
                return 80;
            case 60:
                return 96;
            default:
                return level;
        }
    }

    /** A byte count in binary units with two decimals, e.g. "100.00 GiB". */
    static String humanSize(String bytes) {
        BigDecimal value;
        try {
            value = new BigDecimal(bytes);
        } catch (NumberFormatException notANumber) {
            return bytes;
        }
        BigDecimal step = BigDecimal.valueOf(1024);
        int unit = 0;
        while (value.compareTo(step) >= 0 && unit < UNITS.length - 1) {
            value = value.divide(step);
            unit++;
        }
        if (unit == 0) {
            return value.toPlainString() + " bytes";
        }
        return value.setScale(2, RoundingMode.DOWN).toPlainString() + " " + UNITS[unit];
    }

    /**
     * Parses a size: a whole or decimal number with an optional binary unit
     * K, M, G, T or P (also written KiB, KB ...); no unit means bytes.
     *
     * @throws IllegalArgumentException when the text is not a size
     */
    static long parseSize(String text) {
        String t = text.trim().toUpperCase(Locale.ROOT);
        int end = t.length();
        if (t.endsWith("IB")) {
            end -= 2;
        } else if (t.endsWith("B")) {
            end -= 1;
        }
        int shift = 0;
        if (end > 0) {
            int i = "KMGTP".indexOf(t.charAt(end - 1));
            if (i >= 0) {
                shift = 10 * (i + 1);
                end--;
            } else if (end < t.length()) {
                throw new IllegalArgumentException("not a size: " + text);
            }
        }
        try {
            BigDecimal bytes = new BigDecimal(t.substring(0, end).trim()).multiply(BigDecimal.valueOf(2).pow(shift));
            if (bytes.signum() < 0) {
                throw new IllegalArgumentException("a size cannot be negative: " + text);
            }
            return bytes.setScale(0, RoundingMode.UP).longValueExact();
        } catch (NumberFormatException | ArithmeticException notASize) {
            throw new IllegalArgumentException("not a size: " + text);
        }
    }

    /** A physical drive, optionally with one of its extents. */
    record DriveRef(int drive, int extent) {
        /**
         * Parses "7" or "7:1" (drive 7, extent 1).
         *
         * @throws IllegalArgumentException when the text is neither
         */
        static DriveRef parse(String text) {
            String[] parts = text.trim().split(":", -1);
            try {
                if (parts.length == 1) {
                    return new DriveRef(nonNegative(parts[0]), 0);
                }
                if (parts.length == 2) {
                    return new DriveRef(nonNegative(parts[0]), nonNegative(parts[1]));
                }
            } catch (NumberFormatException notANumber) {
                // reported below
            }
            throw new IllegalArgumentException("not a drive (DRIVE or DRIVE:EXTENT): " + text);
        }

        private static int nonNegative(String s) {
            int v = Integer.parseInt(s.trim());
            if (v < 0) {
                throw new NumberFormatException(s);
            }
            return v;
        }

        /** The drive as a parameter tag; with its extent when {@code withExtent}. */
        String tag(boolean withExtent) {
            return "<physicalDrive value='" + drive + "'" + (withExtent ? " extent='" + extent + "'" : "") + "/>";
        }
    }

    /** One parameter of an action's parameter text. */
    static String param(String name, Object value) {
        return "<" + name + " value='" + value + "'/>";
    }

    private static final String[] DETAIL_KEYS = {
        "driveName", "raidLevel", "driveSize", "driveStatus", "driveActivity", "driveActivityState",
        "drivesInLogicalDrive", "stripeSize", "sectorSize", "driverWriteCache", "driverWriteCacheState",
        "readAhead", "serialNumber", "targetRaidMode", "subArrayCount",
    };

    /** Prints one logical drive's details under a heading at {@code depth}. */
    static void print(Outline outline, int depth, String controller, String drive) {
        Map<String, String> a = read(controller, drive, DETAIL_KEYS);
        String level = a.get("raidLevel");
        outline.heading(depth, "Logical drive " + id(drive) + ": " + a.get("driveName"));
        Map<String, String> fields = new LinkedHashMap<>();
        fields.put("RAID level", levelName(level)
                + ("80".equals(level) || "96".equals(level) ? " (" + a.get("subArrayCount") + " sub-arrays)" : ""));
        fields.put("size", humanSize(a.get("driveSize")) + " (" + a.get("driveSize") + " bytes)");
        fields.put("status", status(a.get("driveStatus")));
        fields.put("activity", activity(controller, drive, a));
        fields.put("members", members(controller, drive, a));
        fields.put("stripe size", a.get("stripeSize") + " KiB");
        fields.put("sector size", a.get("sectorSize") + " bytes");
        fields.put("write cache", writeCache(a.get("driverWriteCache"), a.get("driverWriteCacheState")));
        fields.put("read-ahead", "1".equals(a.get("readAhead")) ? "on" : "off");
        fields.put("serial number", a.get("serialNumber"));
        outline.fields(depth + 1, fields);
    }

    /** A logical drive identifier as the console names it ("3", never "003"). */
    static String id(String drive) {
        return Ids.show(drive.trim());
    }

    static String status(String code) {
        switch (code) {
            case "1":
                return "online";
            case "2":
                return "critical";
            case "3":
                return "offline";
            default:
                return "unknown (" + code + ")";
        }
    }

    /** The running operation with its progress, e.g. "rebuild: 42%, running". */
    static String activity(String controller, String drive, Map<String, String> a) {
        String name;
        String progressKey;
        switch (a.get("driveActivity")) {
            case "1":
                name = "redundancy check";
                progressKey = "rcProgress";
                break;
            case "2":
                name = "rebuild";
                progressKey = "rebuildProgress";
                break;
            case "3":
                name = a.get("targetRaidMode").equals(a.get("raidLevel")) ? "expansion"
                        : "migration to RAID " + levelName(a.get("targetRaidMode"));
                progressKey = "migrationProgress";
                break;
            case "4":
                name = "initialization";
                progressKey = "initProgress";
                break;
            case "5":
                name = "synchronization";
                progressKey = "syncProgress";
                break;
            default:
                return "none";
        }
        Hashtable<String, String> progress = new Hashtable<>();
        progress.put(progressKey, "");
        int code = LogicalDrive.apiGetAttribute("", controller, drive, progress);
        String percent = code == ResultCode.SUCCESS ? progress.get(progressKey) + "%"
                : "progress unreadable, result code " + BridgeFailure.format(code);
        String state = a.get("driveActivityState");
        String stateName = "1".equals(state) ? "running" : "2".equals(state) ? "paused" : "state " + state;
        return name + ": " + percent + ", " + stateName;
    }

    /**
     * Member drives, each failed or missing one and each rebuild target
     * marked, e.g. "10, 11 (failed)" or "10, 9 (rebuild target)"; RAID 10
     * lists its mirror pairs.
     */
    static String members(String controller, String drive, Map<String, String> a) {
        String level = a.get("raidLevel");
        List<String> ids = new ArrayList<>();
        for (String id : a.get("drivesInLogicalDrive").split(",")) {
            if (!id.isEmpty()) {
                ids.add(id.trim());
            }
        }
        if (ids.isEmpty()) {
            return "none";
        }
        boolean rebuilding = "2".equals(a.get("driveActivity"));
        List<Integer> targets = List.of();
        int number = -1;
        try {
            number = Integer.parseInt(drive.trim());
            if (rebuilding) {
                targets = Data.rebuildTargets(Integer.parseInt(controller.trim())).getOrDefault(number, List.of());
            }
        } catch (NumberFormatException notANumber) {
            // no marks that need the number
        }
        List<String> marked = new ArrayList<>();
        for (String id : ids) {
            marked.add(Ids.show(id) + mark(controller, id, number, rebuilding, targets));
        }
        if (!"16".equals(level)) {
            return String.join(", ", marked);
        }
        List<String> pairs = new ArrayList<>();
        for (int i = 0; i + 1 < marked.size(); i += 2) {
            pairs.add(marked.get(i) + "+" + marked.get(i + 1));
        }
        return String.join(", ", pairs) + " (mirror pairs)";
    }

    /** " (failed)", " (missing)", " (rebuild target)" or "" for one member drive of logical drive {@code array}. */
    private static String mark(String controller, String member, int array, boolean rebuilding, List<Integer> targets) {
        DriveReport report = DriveReport.readExtents(controller, member);
        if (!report.readable()) {
            return " (missing)";
        }
        String state = report.memberState(array);
        if (state != null) {
            return " (" + state + ")";
        }
        if (rebuilding) {
            try {
                int n = Integer.parseInt(member);
                if (targets.isEmpty() || targets.contains(n)) {
                    return " (rebuild target)";
                }
            } catch (NumberFormatException notANumber) {
                return "";
            }
        }
        return "";
    }

    static String writeCache(String mode, String state) {
        switch (mode) {
            case "1":
                return "write-through";
            case "4":
                return "write-back";
            case "8":
                return "automatic, now " + ("4".equals(state) ? "write-back" : "1".equals(state) ? "write-through"
                        : "off");
            default:
                return "off";
        }
    }
}
