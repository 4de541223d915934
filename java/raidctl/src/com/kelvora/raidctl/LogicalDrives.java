package com.kelvora.raidctl;

import com.kelvora.raidctl.model.BridgeFailure;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.model.Model;
import com.kelvora.raidctl.model.ShowText;
import com.kelvora.raidctl.render.Outline;
import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.run.Run;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Optional;

import com.kelvora.raid.api.ActivityKind;
import com.kelvora.raid.api.LogicalDriveInfo;
import com.kelvora.raid.api.LogicalDriveStatus;
import com.kelvora.raid.api.MemberHealth;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidLevel;
import com.kelvora.raid.api.RaidLogicalDrive;
import com.kelvora.raid.api.WriteCacheMode;

/**
 * Reading, describing and printing logical drives through the typed API,
 * sizes in binary units, and the drive lists a user types.
 */
final class LogicalDrives {

    private LogicalDrives() {
    }

    /** {@code ld list} for a script: one record per logical drive, as its {@code --json} lists them. */
    static int script(picocli.CommandLine cli, Ids.Controller only, Output.Script script) {
        return Listing.print(Run.of(cli.getCommandSpec()), "ld list", only == null ? List.of() : List.of(only.index()),
                script, "logical_drives", (doc, read) -> {
                    doc.put("logical_drives", Listing.placed(read, c -> c.arrays().stream().map(Documents::array).toList()));
                    return null;
                });
    }

    /** The logical drive numbers of a controller, in the library's order. */
    static List<Integer> numbers(RaidController c) {
        List<Integer> out = new ArrayList<>();
        for (RaidLogicalDrive d : Run.call("cannot list the logical drives of controller " + c.index(),
                c::logicalDrives)) {
            out.add(d.number());
        }
        return out;
    }

    /** Reads one logical drive; throws when the library cannot. */
    static LogicalDriveInfo info(RaidController c, int number) {
        return Run.call("cannot read logical drive " + number + " of controller " + c.index(),
                () -> c.logicalDrive(number).info());
    }

    /** Prints one logical drive's details under a heading at {@code depth}. */
    static void print(Outline outline, int depth, RaidController c, int number) {
        print(outline, depth, Model.read(c), number);
    }

    /** {@link #print(Outline, int, RaidController, int)} of a controller read already. */
    static void print(Outline outline, int depth, Model.ControllerData c, int number) {
        Model.ArrayData array = c.arrays().stream().filter(a -> a.info().number() == number).findFirst()
                .orElseThrow(() -> new BridgeFailure("cannot read logical drive " + number + " of controller "
                        + c.index(), c.failure(com.kelvora.raid.api.ReadFailure.Part.LOGICAL_DRIVE, number)
                                .map(com.kelvora.raid.api.ReadFailure::code).orElse(-1)));
        LogicalDriveInfo i = array.info();
        outline.heading(depth, "Logical drive " + number + ": " + i.name());
        Map<String, String> fields = new LinkedHashMap<>();
        Optional<RaidLevel> level = i.raidLevel();
        fields.put("RAID level", levelName(i.raidLevelCode())
                + (level.isPresent() && level.get().hasSubArrays() ? " (" + i.subArrayCount() + " sub-arrays)" : ""));
        String bytes = Long.toUnsignedString(i.sizeBytes());
        fields.put("size", Units.humanSize(bytes) + " (" + bytes + " bytes)");
        fields.put("status", status(i));
        fields.put("activity", activity(i));
        fields.put("members", members(array));
        fields.put("stripe size", i.stripeSizeKib() + " KiB");
        fields.put("sector size", i.sectorSizeBytes() + " bytes");
        fields.put("write cache", writeCache(i));
        fields.put("read-ahead", i.readAhead() ? "on" : "off");
        fields.put("serial number", i.serialNumber());
        outline.fields(depth + 1, fields);
    }

    /** The RAID level of a library code as users know it ("10" for 16), or the code when no level has it. */
    static String levelName(int code) {
        try {
            return RaidLevel.ofCode(code).userName();
        } catch (IllegalArgumentException unknown) {
            return Integer.toString(code);
        }
    }

    /** "online", "critical", "offline", or "unknown (code)". */
    static String status(LogicalDriveInfo i) {
        return i.status() == LogicalDriveStatus.UNKNOWN ? "unknown (" + i.status().code() + ")" : Documents.word(i.status());
    }

    /** The running operation with its progress, e.g. "rebuild: 42%, running"; "none" when nothing runs. */
    static String activity(LogicalDriveInfo i) {
        ActivityKind kind = i.activity().kind();
        if (kind == ActivityKind.NONE) {
            return "none";
        }
        String name = kind != ActivityKind.MIGRATION ? Documents.word(kind).replace('_', ' ')
                : i.targetRaidMode() == i.raidLevelCode() ? "expansion"
                : "migration to RAID " + levelName(i.targetRaidMode());
        String percent = i.activity().progress().orElse(-1) + "%";
        int state = i.activity().stateCode();
        String stateName = state == 1 ? "running" : state == 2 ? "paused" : "state " + state;
        return name + ": " + percent + ", " + stateName;
    }

    /**
     * Member drives as the health model judges them, each failed or missing
     * one and each rebuild target marked, e.g. "10, 11 (failed)" or "10, 9
     * (rebuild target)"; RAID 10 lists its mirror pairs.
     */
    static String members(Model.ArrayData array) {
        if (array.info().members().isEmpty()) {
            return "none";
        }
        List<String> marked = new ArrayList<>();
        for (MemberHealth m : array.members()) {
            marked.add(m.drive() + ShowText.mark(m.state()));
        }
        if (array.info().raidLevelCode() != RaidLevel.RAID10.code()) {
            return String.join(", ", marked);
        }
        // A RAID 10 record lists the first drives of the pairs, then their mirrors.
        List<String> pairs = new ArrayList<>();
        int half = marked.size() / 2;
        for (int k = 0; k < half; k++) {
            pairs.add(marked.get(k) + "+" + marked.get(k + half));
        }
        return String.join(", ", pairs) + " (mirror pairs)";
    }

    /** The write cache mode, e.g. "write-back", or "automatic, now write-through". */
    static String writeCache(LogicalDriveInfo i) {
        WriteCacheMode mode = i.writeCache();
        return mode != WriteCacheMode.AUTO ? mode.userName() : "automatic, now " + i.writeCacheState().userName();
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
                    return new DriveRef(Ids.physicalDrive(parts[0]).number(), 0);
                }
                if (parts.length == 2) {
                    return new DriveRef(Ids.physicalDrive(parts[0]).number(), Ids.extent(parts[1]).position());
                }
            } catch (picocli.CommandLine.TypeConversionException notANumber) {
                // reported below
            }
            throw new IllegalArgumentException("not a drive (DRIVE or DRIVE:EXTENT): " + text);
        }
    }

}
