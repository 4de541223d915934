package com.kelvora.raid.api;

import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.OptionalDouble;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.Set;
import java.util.function.IntFunction;

/**
 * The health rules: from one read of the machine to the state of every
 * array, member and drive, and the findings. Every rule about what a member
 * contributes, what a drive is, and how bad a state is lives here.
 */
final class HealthJudge {
    /** Event kinds (the upper 16 bits of an event id) and events (the lower). */
    static final long KIND_PHYSICAL_DRIVE = 0x5;
    static final long KIND_REBUILD = 0x7;
    static final long STARTED = 0x00;
    static final long COMPLETED = 0x01;
    static final long STOPPED = 0x0B;
    static final long DRIVE_GLOBAL_SPARE = 0x00;
    static final long DRIVE_DEDICATED_SPARE = 0x01;
    static final long DRIVE_ONLINE = 0x04;
    static final long DRIVE_FAILED = 0x06;

    private HealthJudge() {
    }

    /** What a controller's log tells of its arrays and drives. */
    static final class LogFacts {
        /** Per array, its latest rebuild event. */
        final Map<Integer, Event> lastRebuild = new HashMap<>();
        /** Per array, the drives its latest rebuild-started event names as targets. */
        final Map<Integer, List<Integer>> targets = new HashMap<>();
        /** Per drive, whether its latest failed/online event says failed. */
        final Map<Integer, Boolean> driveFailed = new HashMap<>();
        /** Arrays a spare was assigned to or used for. */
        final Set<Integer> hadSpare = new LinkedHashSet<>();
        /** Whether a global spare was ever assigned. */
        boolean hadGlobalSpare;

        static LogFacts of(List<Event> events) {
            LogFacts f = new LogFacts();
            for (Event e : events) {
                long kind = e.id() >>> 16;
                long what = e.id() & 0xFFFF;
                List<Long> p = e.parameters();
                int first = p.isEmpty() ? -1 : p.get(0).intValue();
                if (kind == KIND_REBUILD && first >= 0) {
                    f.lastRebuild.put(first, e);
                    if (what == STARTED) {
                        List<Integer> t = e.rebuildTargets();
                        f.targets.put(first, t);
                        if (!t.isEmpty()) {
                            f.hadSpare.add(first);
                        }
                    }
                } else if (kind == KIND_PHYSICAL_DRIVE && first >= 0) {
                    if (what == DRIVE_FAILED) {
                        f.driveFailed.put(first, true);
                    } else if (what == DRIVE_ONLINE) {
                        f.driveFailed.put(first, false);
                    } else if (what == DRIVE_GLOBAL_SPARE) {
                        f.hadGlobalSpare = true;
                    } else if (what == DRIVE_DEDICATED_SPARE && p.size() > 2) {
                        f.hadSpare.add(p.get(2).intValue());
                    }
                }
            }
            return f;
        }

        /** The array's latest rebuild event's kind of event, or -1 when the log has none. */
        long lastRebuildEvent(int array) {
            Event e = lastRebuild.get(array);
            return e == null ? -1 : e.id() & 0xFFFF;
        }
    }

    static Health judge(MachineReading reading, HealthLimits limits) {
        List<Finding> findings = new ArrayList<>();
        List<ControllerHealth> controllers = new ArrayList<>();
        List<ArrayHealth> arrays = new ArrayList<>();
        List<DriveHealth> drives = new ArrayList<>();
        reading.failure().ifPresent(e -> findings.add(new Finding(Finding.Kind.MACHINE_UNREADABLE,
                HealthSeverity.UNKNOWN, -1, Finding.Subject.MACHINE, -1, "",
                "the controllers could not be listed: " + e.getMessage())));
        for (ControllerReading c : reading.controllers()) {
            List<Finding> own = new ArrayList<>();
            failures(c, own);
            LogFacts log = LogFacts.of(c.events().orElse(List.of()));
            // Looked up by number and gone through for spares once per
            // controller, not once per array or member.
            IntFunction<Optional<PhysicalDriveInfo>> drive = driveIndex(c);
            List<DriveHealth> cDrives = drives(c, drive, log, own);
            drives.addAll(cDrives);
            List<DriveHealth> spareHolders = spareHolders(cDrives);
            for (LogicalDriveInfo l : c.logicalDrives()) {
                arrays.add(array(c, l, drive, log, spareHolders, limits, reading.time(), own));
            }
            List<SensorReading> sensors = sensors(c, limits, own);
            HealthSeverity worst = HealthSeverity.OK;
            for (Finding f : own) {
                worst = HealthSeverity.worst(worst, f.severity());
            }
            controllers.add(new ControllerHealth(c.index(), c.subsystem(), c.info().orElse(null),
                    c.battery().filter(BatteryInfo::present).orElse(null), sensors, c.failures(), worst));
            findings.addAll(own);
        }
        HealthSeverity worst = HealthSeverity.OK;
        for (Finding f : findings) {
            worst = HealthSeverity.worst(worst, f.severity());
        }
        List<Finding> sorted = new ArrayList<>(findings);
        sorted.sort(Comparator.comparingInt((Finding f) -> rank(f.severity())));
        return new Health(reading.time(), worst, sorted, controllers, arrays, drives, reading);
    }

    private static int rank(HealthSeverity s) {
        switch (s) {
            case CRITICAL:
                return 0;
            case WARNING:
                return 1;
            case UNKNOWN:
                return 2;
            default:
                return 3;
        }
    }

    private static void failures(ControllerReading c, List<Finding> out) {
        String ctl = "controller " + c.index();
        for (ReadFailure f : c.failures()) {
            switch (f.part()) {
                case CONTROLLER:
                    out.add(new Finding(Finding.Kind.CONTROLLER_UNREADABLE, HealthSeverity.UNKNOWN, c.index(),
                            Finding.Subject.CONTROLLER, -1, "", ctl + ": could not be read (" + f.message() + ")"));
                    break;
                case PHYSICAL_DRIVE:
                    out.add(new Finding(Finding.Kind.DRIVE_UNREADABLE, HealthSeverity.UNKNOWN, c.index(),
                            Finding.Subject.PHYSICAL_DRIVE, f.number(), "",
                            ctl + " physical drive " + f.number() + ": could not be read (" + f.message() + ")"));
                    break;
                case LOGICAL_DRIVE:
                    out.add(new Finding(Finding.Kind.PART_UNREADABLE, HealthSeverity.UNKNOWN, c.index(),
                            Finding.Subject.LOGICAL_DRIVE, f.number(), "",
                            ctl + " logical drive " + f.number() + ": could not be read (" + f.message() + ")"));
                    break;
                case ENCLOSURE:
                    out.add(new Finding(Finding.Kind.PART_UNREADABLE, HealthSeverity.UNKNOWN, c.index(),
                            Finding.Subject.ENCLOSURE, f.number(), "",
                            ctl + " enclosure " + f.number() + ": could not be read (" + f.message() + ")"));
                    break;
                case BATTERY:
                    out.add(new Finding(Finding.Kind.PART_UNREADABLE, HealthSeverity.UNKNOWN, c.index(),
                            Finding.Subject.BATTERY, -1, "", ctl + " battery: could not be read (" + f.message() + ")"));
                    break;
                default:
                    out.add(new Finding(Finding.Kind.PART_UNREADABLE, HealthSeverity.UNKNOWN, c.index(),
                            Finding.Subject.CONTROLLER, -1, f.part().name().toLowerCase(java.util.Locale.ROOT),
                            ctl + ": " + f.what() + " could not be read (" + f.message() + ")"));
                    break;
            }
        }
    }

    private static boolean extentFailed(ExtentInfo e) {
        return !e.functional() || e.maintenance() == ExtentMaintenance.FAILED;
    }

    /** The drives read, by number: the first of a number, as {@link ControllerReading#physicalDrive} finds it. */
    private static IntFunction<Optional<PhysicalDriveInfo>> driveIndex(ControllerReading c) {
        Map<Integer, PhysicalDriveInfo> byNumber = new HashMap<>();
        for (PhysicalDriveInfo d : c.physicalDrives()) {
            byNumber.putIfAbsent(d.number(), d);
        }
        return n -> Optional.ofNullable(byNumber.get(n));
    }

    /** The drives with a spare extent that has not failed: the only ones {@link #spares} can name. */
    private static List<DriveHealth> spareHolders(List<DriveHealth> drives) {
        List<DriveHealth> out = new ArrayList<>();
        for (DriveHealth d : drives) {
            if (d.info().isPresent() && d.info().get().extents().stream().anyMatch(e -> !extentFailed(e)
                    && (e.use() == ExtentUse.DEDICATED_SPARE || e.use() == ExtentUse.SPARE))) {
                out.add(d);
            }
        }
        return out;
    }

    private static List<DriveHealth> drives(ControllerReading c, IntFunction<Optional<PhysicalDriveInfo>> drive,
            LogFacts log, List<Finding> out) {
        List<DriveHealth> list = new ArrayList<>();
        for (int n : c.physicalDriveNumbers()) {
            Optional<PhysicalDriveInfo> read = drive.apply(n);
            if (read.isEmpty()) {
                list.add(new DriveHealth(c.index(), n, DriveHealth.State.UNREADABLE, List.of(),
                        DriveHealth.Smart.UNAVAILABLE, null));
                continue;
            }
            PhysicalDriveInfo d = read.get();
            List<Integer> arrays = new ArrayList<>();
            DriveHealth.State role = DriveHealth.State.FREE;
            boolean failed = false;
            boolean predicted = false;
            for (ExtentInfo e : d.extents()) {
                failed |= extentFailed(e);
                predicted |= e.predictiveFailure();
                if (e.use() == ExtentUse.IN_ARRAY) {
                    role = DriveHealth.State.MEMBER;
                    if (!arrays.contains(e.arrayId())) {
                        arrays.add(e.arrayId());
                    }
                } else if (e.use() == ExtentUse.DEDICATED_SPARE && role != DriveHealth.State.MEMBER) {
                    role = DriveHealth.State.DEDICATED_SPARE;
                    if (!arrays.contains(e.arrayId())) {
                        arrays.add(e.arrayId());
                    }
                } else if (e.use() == ExtentUse.SPARE && role == DriveHealth.State.FREE) {
                    role = DriveHealth.State.GLOBAL_SPARE;
                }
            }
            if (d.extents().isEmpty() && Boolean.TRUE.equals(log.driveFailed.get(n))) {
                failed = true;
            }
            DriveHealth.Smart smart = !d.smart().supported() ? DriveHealth.Smart.UNAVAILABLE
                    : !d.smart().enabled() ? DriveHealth.Smart.DISABLED
                    : predicted ? DriveHealth.Smart.PREDICTED_FAILURE : DriveHealth.Smart.OK;
            if (predicted && smart != DriveHealth.Smart.PREDICTED_FAILURE) {
                smart = DriveHealth.Smart.PREDICTED_FAILURE;  // the drive flags it whatever the setting says
            }
            DriveHealth h = new DriveHealth(c.index(), n, failed ? DriveHealth.State.FAILED : role, arrays, smart, d);
            list.add(h);
            if (failed) {
                out.add(new Finding(Finding.Kind.DRIVE_FAILED, HealthSeverity.WARNING, c.index(),
                        Finding.Subject.PHYSICAL_DRIVE, n, "", h.label() + ": failed (" + roleWords(role, arrays) + ")"));
            }
            if (smart == DriveHealth.Smart.PREDICTED_FAILURE && !failed) {
                out.add(new Finding(Finding.Kind.SMART_PREDICTED_FAILURE, HealthSeverity.WARNING, c.index(),
                        Finding.Subject.PHYSICAL_DRIVE, n, "", h.label() + ": SMART predicts a failure ("
                                + roleWords(role, arrays) + ")"));
            }
        }
        return list;
    }

    private static String roleWords(DriveHealth.State role, List<Integer> arrays) {
        switch (role) {
            case MEMBER:
                return (arrays.size() == 1 ? "a member of logical drive " : "a member of logical drives ")
                        + join(arrays);
            case DEDICATED_SPARE:
                return "the dedicated spare of logical drive " + join(arrays);
            case GLOBAL_SPARE:
                return "a global spare";
            default:
                return "a free drive";
        }
    }

    static String join(List<Integer> numbers) {
        StringBuilder b = new StringBuilder();
        for (int n : numbers) {
            b.append(b.length() == 0 ? "" : ", ").append(n);
        }
        return b.toString();
    }

    private static String drives(String one, List<Integer> numbers) {
        return (numbers.size() == 1 ? one + " " : one + "s ") + join(numbers);
    }

    private static ArrayHealth array(ControllerReading c, LogicalDriveInfo l,
            IntFunction<Optional<PhysicalDriveInfo>> drive, LogFacts log, List<DriveHealth> spareHolders,
            HealthLimits limits, Instant now, List<Finding> out) {
        boolean rebuilding = l.activity().kind() == ActivityKind.REBUILD;
        List<Integer> targets = log.targets.getOrDefault(l.number(), List.of());
        boolean aborted = !rebuilding && log.lastRebuildEvent(l.number()) == STOPPED;
        List<MemberHealth> members = members(l, drive, c::physicalDriveUnreadable, log);
        Optional<RaidLevel> level = l.raidLevel();
        boolean unknownTarget = rebuilding && targets.isEmpty();
        OptionalInt left = redundancyLeft(l, level, members, unknownTarget);
        ArrayHealth.State state;
        if (l.status() == LogicalDriveStatus.OFFLINE || (left.isPresent() && left.getAsInt() < 0)) {
            state = ArrayHealth.State.OFFLINE;
        } else if (l.status() == LogicalDriveStatus.UNKNOWN) {
            state = ArrayHealth.State.UNKNOWN;
        } else if (rebuilding) {
            state = ArrayHealth.State.REBUILDING;
        } else if (l.status() == LogicalDriveStatus.CRITICAL || members.stream().anyMatch(
                m -> m.state() != MemberHealth.State.SERVING && m.state() != MemberHealth.State.UNREADABLE)) {
            state = ArrayHealth.State.DEGRADED;
        } else {
            state = ArrayHealth.State.OPTIMAL;
        }
        if (state == ArrayHealth.State.OFFLINE) {
            left = OptionalInt.of(0);
        } else if (left.isPresent() && state != ArrayHealth.State.OPTIMAL && level.isPresent()
                && left.getAsInt() >= level.get().redundancy() && level.get().redundancy() > 0) {
            // the library says redundancy is reduced though every member we can see serves
            left = OptionalInt.of(level.get().redundancy() - 1);
        }
        List<Integer> spares = spares(c, l, spareHolders);
        Optional<OperationProgress> operation = operation(l, now);
        ArrayHealth a = new ArrayHealth(c.index(), l.number(), l.name(), level.orElse(null), state, members,
                left.isPresent() ? left.getAsInt() : null, operation.orElse(null), spares, l);
        findings(a, log, targets, aborted, limits, out);
        return a;
    }

    /**
     * What each member of an array contributes: see {@link MemberHealth#of}.
     */
    static List<MemberHealth> members(LogicalDriveInfo l, java.util.function.IntFunction<Optional<PhysicalDriveInfo>> drive,
            java.util.function.IntPredicate unreadable, LogFacts log) {
        boolean rebuilding = l.activity().kind() == ActivityKind.REBUILD;
        List<Integer> targets = log.targets.getOrDefault(l.number(), List.of());
        boolean aborted = !rebuilding && log.lastRebuildEvent(l.number()) == STOPPED;
        boolean unrebuilt = aborted && l.status() != LogicalDriveStatus.ONLINE;
        List<MemberHealth> members = new ArrayList<>();
        for (int n : l.members()) {
            if (unreadable.test(n)) {
                members.add(new MemberHealth(n, null, MemberHealth.State.UNREADABLE));
                continue;
            }
            ExtentInfo extent = drive.apply(n).flatMap(d -> d.extents().stream()
                    .filter(e -> e.use() == ExtentUse.IN_ARRAY && e.arrayId() == l.number()).findFirst()).orElse(null);
            MemberHealth.State s;
            if (extent == null) {
                s = MemberHealth.State.MISSING;
            } else if (extentFailed(extent)) {
                s = MemberHealth.State.FAILED;
            } else if (rebuilding && (targets.isEmpty() || targets.contains(n))) {
                // a rebuild the log names no target of (one in place) may be writing onto any member
                s = MemberHealth.State.REBUILD_TARGET;
            } else if (unrebuilt && targets.contains(n)) {
                s = MemberHealth.State.REBUILD_TARGET;
            } else {
                s = MemberHealth.State.SERVING;
            }
            members.add(new MemberHealth(n, extent == null ? null : extent.number(), s));
        }
        return members;
    }

    /**
     * How many more members may fail: per mirror pair (RAID 10) or
     * sub-array (RAID 50, 60) the level's redundancy less its members that
     * do not serve, the least of them; empty when a member could not be read.
     */
    static OptionalInt redundancyLeft(LogicalDriveInfo l, Optional<RaidLevel> level, List<MemberHealth> members,
            boolean unknownTarget) {
        if (level.isEmpty() || members.stream().anyMatch(m -> m.state() == MemberHealth.State.UNREADABLE)) {
            return OptionalInt.empty();
        }
        RaidLevel r = level.get();
        List<List<MemberHealth>> groups = new ArrayList<>();
        int n = members.size();
        if (r == RaidLevel.RAID10) {
            int half = n / 2;
            for (int i = 0; i < half; i++) {
                groups.add(List.of(members.get(i), members.get(i + half)));
            }
        } else if (r.hasSubArrays() && l.subArrayCount() > 1 && n % l.subArrayCount() == 0) {
            int size = n / l.subArrayCount();
            for (int i = 0; i < n; i += size) {
                groups.add(members.subList(i, i + size));
            }
        } else {
            groups.add(members);
        }
        int per = r == RaidLevel.RAID1 ? Math.max(0, n - 1) : r.redundancy();
        int least = Integer.MAX_VALUE;
        for (List<MemberHealth> g : groups) {
            long lost = unknownTarget ? g.stream().filter(m -> m.state() == MemberHealth.State.FAILED
                    || m.state() == MemberHealth.State.MISSING).count()
                    : g.stream().filter(m -> m.state() != MemberHealth.State.SERVING).count();
            least = Math.min(least, per - (int) lost);
        }
        if (groups.isEmpty()) {
            least = 0;
        }
        if (unknownTarget) {
            least = Math.max(Math.min(least, 0), least - 1);
        }
        return OptionalInt.of(least);
    }

    private static List<Integer> spares(ControllerReading c, LogicalDriveInfo l, List<DriveHealth> drives) {
        List<Integer> out = new ArrayList<>();
        for (DriveHealth d : drives) {
            if (d.info().isEmpty() || d.state() == DriveHealth.State.FAILED || l.members().contains(d.number())) {
                continue;
            }
            for (ExtentInfo e : d.info().get().extents()) {
                boolean fits = e.use() == ExtentUse.DEDICATED_SPARE && e.arrayId() == l.number()
                        || e.use() == ExtentUse.SPARE && Long.compareUnsigned(e.sizeBytes(), l.memberSizeBytes()) >= 0;
                if (fits && !extentFailed(e)) {
                    out.add(d.number());
                    break;
                }
            }
        }
        return out;
    }

    private static Optional<OperationProgress> operation(LogicalDriveInfo l, Instant now) {
        BackgroundActivity act = l.activity();
        if (act.kind() == ActivityKind.NONE) {
            return Optional.empty();
        }
        Integer percent = act.percent();
        if (l.progressReadings() != null) {
            ProgressReadings p = l.progressReadings();
            switch (act.kind()) {
                case REDUNDANCY_CHECK:
                case SYNCHRONIZATION:
                    percent = p.redundancyCheck();
                    break;
                case REBUILD:
                    percent = p.rebuild();
                    break;
                case MIGRATION:
                    percent = p.migration();
                    break;
                case INITIALIZATION:
                    percent = p.initialization();
                    break;
                default:
                    break;
            }
        }
        String what;
        if (act.kind() == ActivityKind.MIGRATION) {
            what = l.targetRaidMode() == l.raidLevelCode() ? "expansion" : "migration to RAID "
                    + levelName(l.targetRaidMode());
        } else {
            what = act.kind().description();
        }
        boolean paused = act.state() == ActivityState.PAUSED;
        Duration toGo = null;
        // Estimated from the start only while the operation has not been paused and resumed.
        if (!paused && act.startTime() != null && act.lastResumeTime() == null && percent != null && percent > 0
                && percent < 100) {
            long elapsed = now.getEpochSecond() - act.startTime().getEpochSecond();
            if (elapsed > 0) {
                toGo = Duration.ofSeconds(Math.round(elapsed * (100.0 - percent) / percent));
            }
        }
        return Optional.of(new OperationProgress(act.kind(), what, paused, percent, act.startTime(), toGo));
    }

    private static String levelName(int code) {
        try {
            return RaidLevel.ofCode(code).userName();
        } catch (IllegalArgumentException unknown) {
            return "level code " + code;
        }
    }

    /** A duration in words: "45s", "12m05s", "3h02m". */
    static String duration(long seconds) {
        if (seconds < 60) {
            return seconds + "s";
        }
        if (seconds < 3600) {
            return String.format(java.util.Locale.ROOT, "%dm%02ds", seconds / 60, seconds % 60);
        }
        return String.format(java.util.Locale.ROOT, "%dh%02dm", seconds / 3600, seconds / 60 % 60);
    }

    private static String redundancyWords(OptionalInt left) {
        if (left.isEmpty()) {
            return "redundancy left not known";
        }
        int n = left.getAsInt();
        return n == 0 ? "no further member may fail" : n == 1 ? "one more member may fail"
                : n + " more members may fail";
    }

    private static String count(int n, String one) {
        String[] words = {"no", "one", "two", "three", "four"};
        return (n < words.length ? words[n] : Integer.toString(n)) + " " + one + (n == 1 ? "" : "s");
    }

    private static void findings(ArrayHealth a, LogFacts log, List<Integer> targets, boolean aborted,
            HealthLimits limits, List<Finding> out) {
        int ctl = a.controller();
        int n = a.number();
        List<Integer> failed = a.membersIn(MemberHealth.State.FAILED);
        List<Integer> missing = a.membersIn(MemberHealth.State.MISSING);
        List<Integer> unrebuilt = a.membersIn(MemberHealth.State.REBUILD_TARGET);
        List<Integer> unreadable = a.membersIn(MemberHealth.State.UNREADABLE);
        List<String> lost = new ArrayList<>();
        if (!failed.isEmpty()) {
            lost.add(count(failed.size(), "member") + " failed (" + drives("drive", failed) + ")");
        }
        if (!missing.isEmpty()) {
            lost.add(count(missing.size(), "member") + " missing (" + drives("drive", missing) + ")");
        }
        boolean redundant = a.raidLevel().map(r -> r.redundancy() > 0).orElse(false);
        String spareWords = a.spares().isEmpty() ? "no spare left to rebuild onto"
                : drives("spare drive", a.spares()) + " available";
        switch (a.state()) {
            case OFFLINE:
                out.add(new Finding(Finding.Kind.ARRAY_OFFLINE, HealthSeverity.CRITICAL, ctl,
                        Finding.Subject.LOGICAL_DRIVE, n, "", a.label() + ": offline"
                                + (lost.isEmpty() ? "" : ", " + String.join(", ", lost))
                                + (unrebuilt.isEmpty() || targets.isEmpty() ? ""
                                        : ", " + drives("drive", unrebuilt) + " not rebuilt")));
                break;
            case UNKNOWN:
                out.add(new Finding(Finding.Kind.ARRAY_UNKNOWN, HealthSeverity.UNKNOWN, ctl,
                        Finding.Subject.LOGICAL_DRIVE, n, "", a.label() + ": the library gives the unknown state code "
                                + a.info().status().code()));
                break;
            case REBUILDING: {
                OperationProgress op = a.operation().get();
                StringBuilder why = new StringBuilder(a.label()).append(": rebuilding");
                List<Integer> onto = targets.isEmpty() ? List.of() : unrebuilt;
                if (!onto.isEmpty()) {
                    why.append(" onto ").append(drives("drive", onto));
                }
                why.append(op.percent() == null ? "" : ", " + op.percent() + "%");
                if (op.paused()) {
                    why.append(", paused");
                } else if (op.timeToGo() != null) {
                    why.append(", about ").append(duration(op.timeToGo().getSeconds())).append(" to go");
                }
                if (!lost.isEmpty()) {
                    why.append("; ").append(String.join(", ", lost));
                }
                why.append("; ").append(redundancyWords(a.redundancyLeft()));
                out.add(new Finding(Finding.Kind.ARRAY_REBUILDING, HealthSeverity.WARNING, ctl,
                        Finding.Subject.LOGICAL_DRIVE, n, "", why.toString()));
                break;
            }
            case DEGRADED: {
                List<String> parts = new ArrayList<>(lost);
                if (!unrebuilt.isEmpty()) {
                    parts.add(drives("drive", unrebuilt) + " not rebuilt");
                }
                if (parts.isEmpty()) {
                    parts.add("critical, though every member serves");
                }
                out.add(new Finding(Finding.Kind.ARRAY_DEGRADED, HealthSeverity.WARNING, ctl,
                        Finding.Subject.LOGICAL_DRIVE, n, "", a.label() + ": " + String.join(", ", parts)
                                + (redundant ? ", " + spareWords : "")));
                break;
            }
            default:
                break;
        }
        if (!unreadable.isEmpty()) {
            out.add(new Finding(Finding.Kind.MEMBER_UNREADABLE, HealthSeverity.UNKNOWN, ctl,
                    Finding.Subject.LOGICAL_DRIVE, n, "", a.label() + ": " + drives("member drive", unreadable)
                            + " could not be read, " + (unreadable.size() == 1 ? "its" : "their")
                            + " state is not known"));
        }
        if (aborted && a.state() != ArrayHealth.State.OPTIMAL) {
            Event stop = log.lastRebuild.get(n);
            List<Integer> failedTargets = targets.stream().filter(failed::contains).toList();
            String why = !failedTargets.isEmpty() ? drives("its target drive", failedTargets) + " failed"
                    : !failed.isEmpty() ? drives("member drive", failed) + " failed"
                    : "stopped (" + stop.text() + ")";
            out.add(new Finding(Finding.Kind.REBUILD_ABORTED, HealthSeverity.WARNING, ctl,
                    Finding.Subject.LOGICAL_DRIVE, n, "", a.label() + ": the rebuild"
                            + (targets.isEmpty() ? "" : " onto " + drives("drive", targets)) + " was aborted: " + why));
        }
        boolean hadSpare = log.hadSpare.contains(n) || log.hadGlobalSpare;
        int wanted = Math.max(limits.sparesMin(), hadSpare ? 1 : 0);
        if (redundant && a.state() != ArrayHealth.State.OFFLINE && a.spares().size() < wanted) {
            String why;
            if (a.spares().isEmpty()) {
                why = log.hadSpare.contains(n) && !targets.isEmpty()
                        ? "no spare left (the last was taken by the rebuild onto " + drives("drive", targets) + ")"
                        : limits.sparesMin() > 0 ? "no spare (" + limits.sparesMin() + " configured)" : "no spare left";
            } else {
                why = "only " + count(a.spares().size(), "spare") + " (" + limits.sparesMin() + " configured)";
            }
            out.add(new Finding(Finding.Kind.NO_SPARE, HealthSeverity.WARNING, ctl, Finding.Subject.LOGICAL_DRIVE, n,
                    "", a.label() + ": " + why));
        }
    }

    private static List<SensorReading> sensors(ControllerReading c, HealthLimits limits, List<Finding> out) {
        List<SensorReading> list = new ArrayList<>();
        int ctl = c.index();
        Optional<BatteryInfo> battery = c.battery().filter(BatteryInfo::present);
        if (battery.isPresent()) {
            BatteryInfo b = battery.get();
            list.add(new SensorReading(ctl, SensorReading.Kind.BATTERY_TEMPERATURE, -1, 0,
                    Math.round(b.temperatureCelsius() * 10) / 10.0, null,
                    HealthLimits.limit(limits.batteryTemperatureMax())));
            list.add(new SensorReading(ctl, SensorReading.Kind.BATTERY_VOLTAGE, -1, 0, b.voltageMillivolts(),
                    HealthLimits.limit(limits.batteryVoltageMin()), null));
            list.add(new SensorReading(ctl, SensorReading.Kind.BATTERY_CAPACITY, -1, 0, b.remainingCapacity(),
                    HealthLimits.limit(limits.batteryCapacityMin()), null));
        }
        for (EnclosureInfo e : c.enclosures()) {
            for (int i = 0; i < e.fanSpeedsRpm().size(); i++) {
                list.add(new SensorReading(ctl, SensorReading.Kind.FAN, e.number(), i, e.fanSpeedsRpm().get(i),
                        HealthLimits.limit(limits.fanRpmMin()), null));
            }
            for (int i = 0; i < e.temperaturesCelsius().size(); i++) {
                list.add(new SensorReading(ctl, SensorReading.Kind.TEMPERATURE, e.number(), i, e.temperaturesCelsius().get(i),
                        null, HealthLimits.limit(limits.enclosureTemperatureMax())));
            }
            supply(list, ctl, e.number(), SensorReading.Kind.SUPPLY_3V3, e.supply3(), 3300, limits);
            supply(list, ctl, e.number(), SensorReading.Kind.SUPPLY_5V, e.supply5(), 5000, limits);
            supply(list, ctl, e.number(), SensorReading.Kind.SUPPLY_12V, e.supply12(), 12000, limits);
        }
        for (SensorReading s : list) {
            if (s.withinLimits()) {
                continue;
            }
            boolean low = s.low().isPresent() && s.value() < s.low().getAsDouble();
            // the reasons stay ASCII: "C" for degrees Celsius
            String unit = s.kind().unit().isEmpty() ? "" : " " + s.kind().unit().replace("\u00b0C", "C");
            String value = number(s.value()) + unit;
            String limit = number(low ? s.low().getAsDouble() : s.high().getAsDouble()) + unit;
            String reading = s.kind() == SensorReading.Kind.FAN && s.value() == 0 ? "stopped (0 rpm)" : value;
            out.add(new Finding(Finding.Kind.SENSOR_OUT_OF_LIMITS, HealthSeverity.WARNING, ctl,
                    s.enclosure() < 0 ? Finding.Subject.BATTERY : Finding.Subject.ENCLOSURE, s.enclosure(),
                    part(s), s.label() + ": " + reading + ", " + (low ? "below" : "above") + " the limit of " + limit));
        }
        return list;
    }

    private static String part(SensorReading s) {
        switch (s.kind()) {
            case FAN:
                return "fan " + s.index();
            case TEMPERATURE:
                return "temperature " + s.index();
            default:
                return s.kind().word();
        }
    }

    private static String number(double v) {
        return v == Math.rint(v) ? Long.toString((long) v) : String.format(java.util.Locale.ROOT, "%.1f", v);
    }

    private static void supply(List<SensorReading> list, int ctl, int enclosure, SensorReading.Kind kind,
            OptionalLong reading, double nominal, HealthLimits limits) {
        if (reading.isEmpty()) {
            return;
        }
        Double low = null;
        Double high = null;
        if (!Double.isNaN(limits.supplyTolerancePercent())) {
            low = nominal * (100 - limits.supplyTolerancePercent()) / 100;
            high = nominal * (100 + limits.supplyTolerancePercent()) / 100;
        }
        list.add(new SensorReading(ctl, kind, enclosure, 0, reading.getAsLong(), low, high));
    }
}
