package com.kelvora.raidctl;

import com.kelvora.raidctl.render.Units;
import com.kelvora.raidctl.run.Run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

import org.junit.jupiter.api.Nested;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The raidctl console. Cases that change a machine, or need another machine
 * than the built-in one, run the launcher of the build tree as a child
 * process, so that each gets its own machine; cases that leave the machine
 * as it is run raidctl inside this JVM, on the built-in machine. The build
 * passes the launcher's path in the system property kelvora.raidctl and the
 * machines folder in kelvora.machines.
 */
class RaidctlTest {
    private static final String TREE = String.join("\n",
            "Subsystem 33537",
            "  model:     Kelvora HBA (ID=0x8301)",
            "  UI schema: P10Series.xml",
            "  Controller 0",
            "    Battery",
            "      present:            yes",
            "      state code:         3",
            "      temperature:        25.00 \u00B0C",
            "      voltage:            4.12 V",
            "      remaining capacity: 1.85 (unit not named by the library)",
            "Subsystem 13589",
            "  model:     Vessant M-41",
            "  UI schema: M41Series.xml",
            "  Controller 1",
            "    Battery",
            "      present: no",
            "");

    /** What one run printed and how it ended. */
    private record Run(int exit, String out, String err) {
        @Override
        public String toString() {
            return "exit " + exit + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    /** The drive, enclosure and extent commands, each run on the built-in machine. */
    @Nested
    @Tag("own-entry")
    class DriveCommands {
        /** Reads and refused changes: they leave the machine as it is and run inside this JVM. */
        static Stream<Arguments> reads() {
            return Stream.of(
                    Arguments.of(List.of("drives", "2", "3"), 0, lines(
                            "Controller 2",
                            "  Physical drive 3",
                            "    model:          Stellan ST1000DM",
                            "    serial number:  Z1D4Q903",
                            "    firmware:       CC43",
                            "    size:           1.00 TB (1953525168 sectors)",
                            "    port:           3",
                            "    enclosure:      0",
                            "    slot:           0",
                            "    features:       write cache on, SMART on, NCQ on, 3 Gb/s on",
                            "    transfer modes: Ultra DMA 6, multiword DMA 2, PIO 4",
                            "    media patrol:   not running",
                            "    identify:       off",
                            "    Extents",
                            "      0: 999.65 GB (1952448512 sectors) from LBA 0, free, functional",
                            "    Bad sectors",
                            "      LBA 12345: 2 sectors, status 0x1, flags 0x0",
                            "      LBA 12350: 1 sector, status 0x1, flags 0x0",
                            "      LBA 998877665: 4 sectors, status 0x3, flags 0x1"), ""),
                    Arguments.of(List.of("drives", "0", "99"), 1, lines("Controller 0",
                            "  Physical drive 99: unreadable, result code 7 (physical drive information unreadable)"),
                            "some of the information could not be read"),
                    Arguments.of(List.of("enclosures", "1"), 0, lines(
                            "Controller 1",
                            "  Enclosure 1",
                            "    type code:           1",
                            "    carriers:            8",
                            "    fans:                1",
                            "    temperature sensors: 1",
                            "    voltage sensors:     3",
                            "    fan 1:               2890 rpm",
                            "    temperature 1:       33 \u00B0C",
                            "    3.3 V supply:        3.29 V",
                            "    5 V supply:          5.02 V",
                            "    12 V supply:         11.94 V"), ""),
                    Arguments.of(List.of("extent", "delete", "0", "10", "0"), 1, "",
                            "raidctl: cannot delete extent 0 of physical drive 10 on controller 0: result code 8202"),
                    Arguments.of(List.of("drive-settings", "0", "3", "--tcq", "on"), 1, "",
                            "raidctl: cannot change the settings of physical drive 3 on controller 0"),
                    Arguments.of(List.of("patrol", "pause", "0", "5"), 1, "",
                            "raidctl: cannot pause the media patrol of physical drive 5 on controller 0"));
        }

        /** Changes, each in a process (and so on a machine) of its own. */
        static Stream<Arguments> changes() {
            return Stream.of(
                    Arguments.of(List.of("extent", "split", "0", "10", "0", "--offset", "2TB"), 0, lines(
                            "Controller 0",
                            "  Physical drive 10",
                            "    Extents",
                            "      0: 2.00 TB (3906250000 sectors) from LBA 0, free, functional",
                            "      1: 2.00 TB (3905641200 sectors) from LBA 3906250000, free, functional"), ""),
                    Arguments.of(List.of("extent", "spare", "0", "11", "1", "--logical-drive", "0"), 0, lines(
                            "Controller 0",
                            "  Physical drive 11",
                            "    Extents",
                            "      0: 499.29 GB (975175680 sectors) from LBA 0, free, functional",
                            "      1: 500.36 GB (977272832 sectors) from LBA 975175680, dedicated spare of logical drive 0,"
                                    + " functional"), ""),
                    Arguments.of(List.of("identify", "start", "0", "3"), 0, lines(
                            "Controller 0", "  Physical drive 3", "    identify: on"), ""),
                    Arguments.of(List.of("drive-settings", "0", "3", "--write-cache=off", "--ncq", "off"), 0, lines(
                            "Controller 0", "  Physical drive 3",
                            "    features: write cache off, SMART on, NCQ off, 3 Gb/s on"), ""));
        }

        @ParameterizedTest(name = "raidctl {0}")
        @MethodSource("reads")
        void printsWhatItRead(List<String> args, int exit, String out, String err) {
            assertPrinted(here(args), exit, out, err);
        }

        @ParameterizedTest(name = "raidctl {0}")
        @MethodSource("changes")
        void printsWhatItDid(List<String> args, int exit, String out, String err) throws Exception {
            assertPrinted(raidctl(null, args), exit, out, err);
        }

        private static void assertPrinted(Run run, int exit, String out, String err) {
            assertEquals(exit, run.exit(), run::toString);
            assertEquals(out, run.out(), run::toString);
            assertTrue(run.err().contains(err), run::toString);
        }

        @Test
        void startedPatrolShowsItsProgress() throws Exception {
            Run run = raidctl(null, List.of("patrol", "start", "0", "5"));
            assertEquals(0, run.exit(), run::toString);
            assertTrue(run.out().matches("Controller 0\n  Physical drive 5\n    media patrol: running, 0% done;"
                    + " 0 loops completed, 0 errors; started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ\\n"),
                    run::toString);
        }

        private static String lines(String... lines) {
            return String.join("\n", lines) + "\n";
        }
    }

    static Stream<Arguments> showRuns() {
        return Stream.of(
                Arguments.of(List.of(), "raidctl.json"),
                Arguments.of(List.of("show"), "raidctl.json"));
    }

    @ParameterizedTest(name = "raidctl {0}")
    @MethodSource("showRuns")
    void showPrintsTheTree(List<String> args, String machine) throws Exception {
        Run run = raidctl(machine, args);
        assertEquals(0, run.exit(), run::toString);
        assertEquals(TREE, run.out(), run::toString);
        assertEquals("", run.err(), run::toString);
    }

    static Stream<Arguments> failingRuns() {
        return Stream.of(
                Arguments.of("malformed.json", 1, "",
                        "raidctl: cannot open the RAID library session: result code 1 (library initialisation failed)"),
                Arguments.of("battery.json", 1,
                        "  Controller 3\n    Battery: unreadable, result code 17 (battery information unreadable)\n",
                        "some of the information could not be read"),
                Arguments.of("empty.json", 0, "No RAID subsystems found.\n", ""));
    }

    @ParameterizedTest(name = "show on {0}")
    @MethodSource("failingRuns")
    void showReportsWhatItCouldNotRead(String machine, int exit, String out, String err) throws Exception {
        Run run = raidctl(machine, List.of("show"));
        assertEquals(exit, run.exit(), run::toString);
        assertTrue(run.out().contains(out), run::toString);
        assertTrue(run.err().contains(err), run::toString);
    }

    /** Controller 0 of machines/controller.json, whose drive lists fail with 4097 and 4098. */
    private static final String CONTROLLER = String.join("\n",
            "Controller 0 (subsystem 33536)",
            "  Identity",
            "    model:         Quilora Z200",
            "    serial number: QZ21-0B1180-0007",
            "    slot:          2",
            "  Versions",
            "    driver:   3.2.0.18",
            "    BIOS:     1.4.0.12",
            "    firmware: 2.8.0.1034",
            "  Memory",
            "    type code:     2",
            "    ECC type code: 1",
            "    speed:         533 MHz",
            "    size:          512 MiB",
            "    bus width:     32 bits",
            "  Limits",
            "    logical drives:   32",
            "    physical drives:  16",
            "    ports:            4",
            "    extents per disk: 4",
            "  Rates",
            "    rebuild:          80",
            "    synchronization:  50",
            "    media patrol:     20",
            "    online expansion: 40",
            "    initialization:   60",
            "    migration:        40",
            "  Switches",
            "    auto rebuild:              on",
            "    auto rebuild policy code:  1",
            "    media patrol:              off",
            "    SMART:                     on",
            "    SMART check poll interval: 10 s",
            "    enclosure poll interval:   15 s",
            "    buzzer:                    on",
            "    battery detection:         on",
            "    3 Gb/s transfer:           on",
            "  Ports",
            "    port 0: ALPE on, hot plug on",
            "    port 1: ALPE on, hot plug off",
            "    port 2: ALPE off, hot plug on",
            "    port 3: ALPE off, hot plug off",
            "  Objects",
            "    logical drives:  unreadable, result code 4097 (library status 0x1001)",
            "    physical drives: unreadable, result code 4098 (library status 0x1002)",
            "    enclosures:      none",
            "    battery:         0",
            "");

    /**
     * The built-in machine's tree: a RAID 10 pairs member i with member
     * i + n/2, a rebuilding array marks the drive it writes onto, and the
     * drives' extents name the rebuild's source and target.
     */
    @Test
    void showMarksMirrorPairsAndTheRebuildsDrives() {
        Run run = here(List.of("show"));
        assertEquals(0, run.exit(), run::toString);
        for (String line : List.of(
                "      members:    5+7, 6+8 (mirror pairs)\n",
                "      members:    6, 7 (rebuild target)\n",
                "      extents: 999.65 GB in logical drive 1 (rebuild source)\n",
                "      extents: 999.65 GB in logical drive 1 (rebuild target)\n",
                "      extents: 499.29 GB free; 500.36 GB free\n")) {
            assertTrue(run.out().contains(line), () -> "no line " + line + "in\n" + run);
        }
    }


    /**
     * Runs in one JVM, one after the other and side by side, each answer in
     * its own form: a JSON run does not turn the next (or a parallel) text
     * run into JSON, a change command's document under --json takes nothing
     * from a text run beside it, and no run works in a session another run
     * opened and closed.
     */
    @Test
    void runsInOneJvmKeepToThemselves() throws Exception {
        record Case(List<String> args, int exit, String starts) {
        }
        List<Case> cases = List.of(
                new Case(List.of("ld", "list", "-c", "0", "--json"), 0,
                        "{\"format_version\":2,\"command\":\"ld list\",\"error\":null,\"logical_drives\":[{\"controller\":0,"),
                new Case(List.of("ld", "list", "-c", "0"), 0, "Controller 0\n  Logical drive 0: System\n"),
                new Case(List.of("ld", "delete", "-c", "0", "-d", "99", "--json"), 2,
                        "{\"format_version\":2,\"command\":\"ld delete\",\"error\":{\"what\":"),
                new Case(List.of("ld", "show", "-c", "0", "-d", "1"), 0, "Logical drive 1: Data\n"),
                new Case(List.of("drives", "0", "2", "-t", ","), 0, "0,2,"),
                new Case(List.of("--json", "--version"), 0, "{\"format_version\":2,\"command\":\"version\""));
        for (Case c : cases) {
            Run run = here(c.args());
            assertEquals(c.exit(), run.exit(), run::toString);
            assertTrue(run.out().startsWith(c.starts()), () -> c.args() + " alone\n" + run);
        }
        List<CompletableFuture<Void>> running = new ArrayList<>();
        for (Case c : cases) {
            running.add(CompletableFuture.runAsync(() -> {
                for (int i = 0; i < 8; i++) {
                    Run run = here(c.args());
                    assertEquals(c.exit(), run.exit(), () -> c.args() + " beside the others\n" + run);
                    assertTrue(run.out().startsWith(c.starts()), () -> c.args() + " beside the others\n" + run);
                }
            }));
        }
        CompletableFuture.allOf(running.toArray(CompletableFuture[]::new)).get(120, TimeUnit.SECONDS);
    }

    /** One grammar for every command's objects: options, arguments in order, or both, with leading zeros. */
    @ParameterizedTest(name = "raidctl {0} is raidctl {1}")
    @MethodSource("sameObjects")
    void objectsAreNamedOneWay(List<String> args, List<String> same) {
        Run run = here(args);
        assertEquals(0, run.exit(), run::toString);
        assertEquals(here(same), run);
    }

    static Stream<Arguments> sameObjects() {
        return Stream.of(
                Arguments.of(List.of("ld", "show", "0", "1"), List.of("ld", "show", "-c", "0", "-d", "1")),
                Arguments.of(List.of("ld", "show", "-d", "1", "0"), List.of("ld", "show", "-c", "0", "-d", "1")),
                Arguments.of(List.of("ld", "show", "--json", "00", "001"),
                        List.of("ld", "show", "--json", "--controller", "0", "--logical-drive", "1")),
                Arguments.of(List.of("drives", "2", "3"), List.of("drives", "-c", "2", "-p", "3")),
                Arguments.of(List.of("events", "-n", "2", "1"), List.of("events", "-n", "2", "-c", "1")));
    }

    /**
     * show reads the machine once, whatever it prints: the tree, the
     * document and the records make the same library calls, counted by the
     * library's capture (calls forwarded to a copy of the library), and
     * each drive's bad-sector list and each controller's log is read once.
     */
    @Test
    void showReadsTheMachineOnceInEveryForm(@org.junit.jupiter.api.io.TempDir Path dir) throws Exception {
        Path maker = dir.resolve("maker.so");
        Files.copy(Path.of(System.getProperty("java.library.path").split(java.io.File.pathSeparator)[0],
                "libvormex.so"), maker);
        Map<String, Map<String, Long>> calls = new java.util.LinkedHashMap<>();
        for (List<String> form : List.of(List.of("show"), List.of("show", "--json"), List.of("show", "-t", ","))) {
            Path capture = dir.resolve("capture" + calls.size());
            List<String> command = new ArrayList<>(List.of(required("kelvora.raidctl")));
            command.addAll(form);
            ProcessBuilder pb = new ProcessBuilder(command).redirectOutput(ProcessBuilder.Redirect.DISCARD)
                    .redirectError(ProcessBuilder.Redirect.INHERIT);
            pb.environment().remove("VORMEX_MACHINE");
            pb.environment().put("VORMEX_STATE", "");
            pb.environment().put("VORMEX_FORWARD", maker.toString());
            pb.environment().put("VORMEX_CAPTURE", capture.toString());
            Process p = pb.start();
            assertTrue(p.waitFor(60, TimeUnit.SECONDS), form::toString);
            assertEquals(0, p.exitValue(), form::toString);
            Map<String, Long> counted = new java.util.TreeMap<>();
            for (String line : Files.readAllLines(capture, StandardCharsets.UTF_8)) {
                java.util.regex.Matcher m = java.util.regex.Pattern.compile("\"function\":\"(\\w+)\"").matcher(line);
                if (m.find()) {
                    counted.merge(m.group(1), 1L, Long::sum);
                }
            }
            calls.put(String.join(" ", form), counted);
        }
        Map<String, Long> tree = calls.get("show");
        assertEquals(tree, calls.get("show --json"), () -> "the tree and the document read differently: " + calls);
        assertEquals(tree, calls.get("show -t ,"), () -> "the tree and the records read differently: " + calls);
        // The built-in machine: 3 controllers, 24 physical drives; one session.
        for (Map.Entry<String, Long> once : Map.of("i2_initialize", 1L, "i2_finalize", 1L, "i2_getHBAEvents", 3L,
                "i2_getBatteryInfo", 3L, "i2_getHBABSL", 24L, "i2_getPhyDrvSettings", 24L).entrySet()) {
            assertEquals(once.getValue(), tree.get(once.getKey()), () -> once.getKey() + " in " + tree);
        }
    }
    /** Readings print with two decimals as the bridge rounds them: the binary value, ties to even. */
    @ParameterizedTest(name = "{0} is {1}")
    @MethodSource("twoDecimalCases")
    void readingsRoundAsTheBridgeDoes(double value, String text) {
        assertEquals(text, Units.twoDecimals(value));
    }

    static Stream<Arguments> twoDecimalCases() {
        return Stream.of(
                Arguments.of(25.0, "25.00"),
                Arguments.of(4125 * 0.001, "4.12"),  // 4125 mV: an exact tie goes to the even digit
                Arguments.of(2.675, "2.67"),         // 2.67499999... in binary
                Arguments.of(0.125, "0.12"),
                Arguments.of(0.375, "0.38"),
                Arguments.of((2981 - 2731) * 0.1, "25.00"),
                Arguments.of(-12.5 * 0.1, "-1.25"));
    }

    @Test
    void controllerShowsItsIdentityVersionsLimitsRatesSwitchesAndObjects() throws Exception {
        Run run = raidctl("controller.json", List.of("controller", "0"));
        assertEquals(1, run.exit(), run::toString);  // the drive lists are unreadable
        assertEquals(CONTROLLER, run.out(), run::toString);
        assertTrue(run.err().contains("some of the information could not be read"), run::toString);

        Run all = raidctl("controller.json", List.of("controller"));
        assertTrue(all.out().startsWith(CONTROLLER + "Controller 1 (subsystem 33536)\n"), all::toString);
        assertTrue(all.out().contains("\nController 2 (subsystem 13593)\n  Identity\n    model:         Vessant M-31\n"),
                all::toString);

        Run missing = raidctl("controller.json", List.of("controller", "7"));
        assertEquals(2, missing.exit(), missing::toString);
        assertTrue(missing.err().contains("no controller 7 on this machine (controllers: 0, 1, 2)"), missing::toString);
    }

    @Test
    void eventsPrintsTheLogAsATable() throws Exception {
        // The times are those the library stored in each event, in UTC, not the moment of reading.
        Run run = raidctl("controller.json", List.of("events", "0", "1"));
        assertEquals(0, run.exit(), run::toString);
        assertEquals(DriveCommands.lines(
                "Controller 0",
                "  TIME (UTC)            SEVERITY     ID          ARRAY       TEXT",
                "  2025-12-08 08:00:00Z  information  0x00010000  -           Controller started, firmware 2.8.0.1034",
                "  2025-12-08 09:00:00Z  information  0x00020000  Q&A <2025>  Logical drive 0 created (RAID 5)",
                "  2025-12-08 10:00:00Z  warning      0x00050003  -           SMART threshold exceeded on physical"
                        + " drive 3: \"reallocated\" sectors",
                "  2025-12-08 11:00:00Z  error        0x00050006  -           Physical drive 3 failed",
                "Controller 1",
                "  no events"), run.out(), run::toString);
        assertEquals("", run.err(), run::toString);

        Run severe = raidctl("controller.json", List.of("events", "-c", "0", "--severity", "error"));
        assertEquals(DriveCommands.lines("Controller 0",
                "  TIME (UTC)            SEVERITY  ID          ARRAY  TEXT",
                "  2025-12-08 11:00:00Z  error     0x00050006  -      Physical drive 3 failed"), severe.out(),
                severe::toString);
        Run bad = raidctl("controller.json", List.of("events", "--severity", "loud"));
        assertEquals(2, bad.exit(), bad::toString);
        assertTrue(bad.err().contains("--severity: 'loud' is not a severity: give information, warning or error"), bad::toString);
    }

    @Test
    void configureChangesSettingsAndPrintsThemAsReadBack() throws Exception {
        Run run = raidctl("controller.json",
                List.of("configure", "-c", "0", "rebuild-rate=33", "buzzer=off", "port-hot-plug-3=on",
                        "MIGRATIONRATE=7"));
        assertEquals(0, run.exit(), run::toString);
        // The words of 'raidctl controller'; the library's own key spellings are taken too.
        assertEquals(String.join("\n",
                "Controller 0",
                "  Rates",
                "    rebuild:   33",
                "    migration: 7",
                "  Switches",
                "    buzzer: off",
                "  Ports",
                "    port 3: ALPE off, hot plug on",
                ""), run.out(), run::toString);
        assertEquals("", run.err(), run::toString);
    }

    @Test
    void configureReportsASettingsRecordItCannotRead() throws Exception {
        // Controller 1's settings cannot be read; nothing is written.
        Run run = raidctl("controller.json", List.of("configure", "1", "rebuildRate=1"));
        assertEquals(1, run.exit(), run::toString);
        assertEquals("", run.out(), run::toString);
        assertTrue(run.err().contains("raidctl: changing the settings of controller 1 failed: result code 4099"),
                run::toString);
    }

    @Test
    void helpNamesTheStateFileOfItsPlatform() {
        String was = System.getProperty("os.name");
        try {
            System.setProperty("os.name", "Windows 10");
            // The footer's lines are picocli format strings: %% prints %.
            String windows = String.join("\n", Main.footer()).replace("%%", "%");
            assertTrue(windows.contains("unset: %LOCALAPPDATA%\\vormex\\machine.json"), windows);
            assertFalse(windows.contains("XDG_STATE_HOME"), windows);
            System.setProperty("os.name", "Linux");
            String linux = String.join("\n", Main.footer()).replace("%%", "%");
            assertTrue(linux.contains("unset: $XDG_STATE_HOME/vormex/machine.json"), linux);
        } finally {
            System.setProperty("os.name", was);
        }
    }

    @Test
    void helpCommandShowsACommandsHelp() {
        // help [COMMAND...] prints what COMMAND... --help prints, with its status.
        for (List<String> args : List.<List<String>>of(List.of(), List.of("create"), List.of("ld", "set"),
                List.of("status"))) {
            List<String> asOption = new java.util.ArrayList<>(args);
            asOption.add("--help");
            List<String> asCommand = new java.util.ArrayList<>(List.of("help"));
            asCommand.addAll(args);
            Run option = here(asOption);
            Run command = here(asCommand);
            assertEquals(0, command.exit(), command::toString);
            assertEquals(option.out(), command.out(), () -> "help " + args);
            assertTrue(command.out().startsWith("Usage: raidctl"), command::toString);
        }
        Run unknown = here(List.of("help", "frobnicate"));
        assertEquals(2, unknown.exit(), unknown::toString);
    }

    @Test
    void helpAndVersion() throws Exception {
        for (List<String> args : List.of(List.of("--help"), List.of("show", "--help"))) {
            Run run = here(args);
            assertEquals(0, run.exit(), run::toString);
            assertTrue(run.out().startsWith("Usage: raidctl" + (args.size() > 1 ? " show" : "")), run::toString);
        }
        // The console's version is read from its jar's manifest: run from the jar.
        Run version = raidctl(null, List.of("--version"));
        assertEquals(0, version.exit(), version::toString);
        // One number for the console, the peer classes and the bridge: the project's;
        // then that the machine is simulated, and the driver versions the
        // built-in machine's controllers report.
        String number = System.getProperty("kelvora.version");
        assertEquals("raidctl " + number + "\nbridge " + number + ", peer classes " + number + "\n"
                + "RAID library: SIMULATED machine (the replacement RAID library " + number
                + ", no real controllers); drivers 2.1.0.7, 3.2.0.18\n",
                version.out().substring(0, version.out().indexOf("Java ")), version::toString);

        Run unknown = here(List.of("frobnicate"));
        assertEquals(2, unknown.exit(), unknown::toString);
        assertTrue(unknown.err().contains("frobnicate"), unknown::toString);
    }

    /**
     * A run builds only the command it names, the others standing in by name
     * and description, and `raidctl --help` prints the text the build wrote:
     * the top-level help reads the same whichever command a run built, and
     * the same as the whole command model's.
     */
    @Test
    void everyRunListsTheCommandsAsTheWholeModelDoes() {
        picocli.CommandLine whole = Main.commandLine();
        String help = whole.getUsageMessage(picocli.CommandLine.Help.Ansi.OFF);
        assertTrue(help.contains("\n  status "), help);
        for (String name : whole.getSubcommands().keySet()) {
            assertEquals(help, Main.commandLine(new String[] {"--json", name, "--help"})
                    .getUsageMessage(picocli.CommandLine.Help.Ansi.OFF), name);
        }
        assertEquals(help, Main.commandLine(new String[0]).getUsageMessage(picocli.CommandLine.Help.Ansi.OFF));
        assertEquals(help, here(List.of("--help")).out());
        assertEquals(help, HelpText.make(picocli.CommandLine.Help.Ansi.OFF));
    }

    /**
     * Usage errors on the built-in machine, found before anything is changed:
     * exit 2, nothing on standard output and one line on standard error that
     * says what is wrong. (SharedStateTest checks that the machine stays as it
     * was.)
     */
    static Stream<Arguments> usageErrors() {
        return Stream.of(
                Arguments.of(List.of("frobnicate"), "unknown command 'frobnicate' (see 'raidctl --help')"),
                // The nearest command, option or key, within two edits.
                Arguments.of(List.of("stauts"), "unknown command 'stauts': did you mean 'status'? (see 'raidctl --help')"),
                Arguments.of(List.of("ld", "lst"), "unknown command 'lst': did you mean 'list'? (see 'raidctl ld --help')"),
                Arguments.of(List.of("--jsn"), "unknown option '--jsn': did you mean '--json'?"),
                Arguments.of(List.of("events", "--severty=error"), "unknown option '--severty': did you mean '--severity'?"
                        + " (see 'raidctl events --help')"),
                Arguments.of(List.of("status", "extra"), "'extra' is not a controller index (see 'raidctl status --help')"),
                Arguments.of(List.of("configure", "0", "rebuld-rate=30"), "unknown setting 'rebuld-rate': did you mean"
                        + " 'rebuild-rate'? (the keys are in 'raidctl configure --help')"),
                Arguments.of(List.of("create", "-c", "7", "-l", "1", "--name", "X", "--drives", "2,3"),
                        "no controller 7 on this machine (controllers: 0, 1, 2)"),
                Arguments.of(List.of("create", "-c", "2", "-l", "3", "--name", "X", "--drives", "2,3"),
                        "unknown RAID level 3 (levels: 0, 1, 5, 6, 10, 50, 60)"),
                Arguments.of(List.of("create", "-c", "2", "-l", "5", "--name", "X", "--drives", "2,3"),
                        "RAID 5 takes at least 3 drives, not 2"),
                Arguments.of(List.of("create", "-c", "2", "-l", "1", "--name", "X", "--drives", "2,9"),
                        "no physical drive 9 on controller 2 (physical drives: 0, 1, 2, 3)"),
                Arguments.of(List.of("create", "-c", "2", "-l", "1", "--name", "X", "--drives", "2,3", "--size", "2T"),
                        "a size of 2.00 TiB does not fit: RAID 1 on these drives holds at most 931.00 GiB"),
                Arguments.of(List.of("create", "-c", "2", "-l", "0", "--name", "X", "--drives", "0,2"),
                        "extent 0 of physical drive 0 is not free"),
                Arguments.of(List.of("delete", "-c", "2", "-d", "4"),
                        "no logical drive 4 on controller 2 (logical drives: 0)"),
                Arguments.of(List.of("start", "rebuild", "-c", "0", "-d", "1", "--drives", "9:3"),
                        "physical drive 9 of controller 0 has no extent 3 (extents: 0 to 0)"),
                Arguments.of(List.of("start", "migration", "-c", "0", "-d", "1", "-l", "7"), "unknown RAID level 7"),
                Arguments.of(List.of("patrol", "start", "1", "12"), "no physical drive 12 on controller 1"),
                Arguments.of(List.of("set", "-c", "0", "-d", "0", "--read-ahead", "maybe"),
                        "--read-ahead must be on or off, not maybe"),
                Arguments.of(List.of("watch", "5"), "no controller 5 on this machine"),
                Arguments.of(List.of("configure", "0", "colour=3"), "unknown setting 'colour'"),
                Arguments.of(List.of("configure", "0", "rebuildRate=300"), "rebuild-rate is a number from 0 to 100"),
                Arguments.of(List.of("configure", "-c", "0", "rebuild-rate=101"), "from 0 to 100 (a percentage)"),
                Arguments.of(List.of("configure", "0", "rebuild-rate=-1"), "from 0 to 100"),
                Arguments.of(List.of("configure", "0", "enclosure-poll-interval=256"), "from 0 to 255, not '256'"),
                Arguments.of(List.of("configure", "0", "buzzer=loud"), "buzzer is on or off, not 'loud'"),
                Arguments.of(List.of("configure", "0", "rebuildRate"), "expected KEY=VALUE"),
                Arguments.of(List.of("configure", "0", "rebuildRate=1", "REBUILDRATE=2"), "given twice"),
                Arguments.of(List.of("configure", "0", "migrationRate=1", "onlineExpansionRate=2"), "give only one"),
                Arguments.of(List.of("configure", "0"), "give at least one KEY=VALUE"),
                Arguments.of(List.of("configure", "buzzer=on"), "name the controller with -c/--controller"),
                Arguments.of(List.of("configure", "5", "rebuildRate=1"), "no controller 5"),
                Arguments.of(List.of("ld", "stop", "migration", "-c", "0", "-d", "0"), "a migration cannot be stopped"),
                Arguments.of(List.of("ld", "create", "-c", "0", "-l", "1", "--name", "X", "--drives", "1,2", "--size", "lots"),
                        "--size: 'lots' is not a size: give a number and a unit"),
                Arguments.of(List.of("ld", "create", "-c", "0", "-l", "1", "--name", "X", "--drives", "1,two"),
                        "not a drive"),
                Arguments.of(List.of("ld", "set", "-c", "0", "-d", "0"), "nothing to change"),
                Arguments.of(List.of("ld", "show", "-c", "0"), "name the logical drive with -d/--logical-drive"),
                // Every id and value is read as its type, with one grammar: options, or arguments in order.
                Arguments.of(List.of("drives", "x"), "'x' is not a controller index"),
                Arguments.of(List.of("drives", "0", "x"), "'x' is not a physical drive number"),
                Arguments.of(List.of("ld", "show", "-c", "0", "-d", "one"),
                        "--logical-drive: 'one' is not a logical drive number"),
                Arguments.of(List.of("ld", "show", "0", "1", "2"), "unexpected argument '2'"),
                Arguments.of(List.of("extent", "free", "0", "0", "first"), "'first' is not an extent position"),
                Arguments.of(List.of("events", "x"), "'x' is not a controller index"),
                Arguments.of(List.of("events", "--severity", "bogus"),
                        "--severity: 'bogus' is not a severity: give information, warning or error"),
                Arguments.of(List.of("set", "-c", "0", "-d", "0", "--write-cache", "wb"),
                        "--write-cache: must be off, write-through, write-back or auto, not wb"),
                Arguments.of(List.of("configure", "x", "rebuild-rate=3"), "'x' is not a controller index"),
                Arguments.of(List.of("ld", "start", "defrag", "-c", "0", "-d", "0"), "defrag"),
                Arguments.of(List.of("extent", "split", "0", "10", "0", "--offset", "12"),
                        "--offset: '12' is less than one 512-byte sector"),
                Arguments.of(List.of("patrol", "start", "-c", "0", "-p", "5", "6"),
                        "too many objects named: 6 (name each once, with -c/--controller, -p/--physical-drive)"),
                Arguments.of(List.of("identify", "start", "-c", "0"), "name the physical drive with -p/--physical-drive"),
                Arguments.of(List.of("extent", "add-to-array", "0", "11", "0"),
                        "Missing required option: '--logical-drive=NUMBER'"),
                Arguments.of(List.of("extent", "free", "-c", "0", "-p", "0", "-e", "0", "--yes"),
                        "extent 0 of physical drive 0 is a member of logical drive 0: only a spare extent can be freed"),
                Arguments.of(List.of("drive-settings", "0", "3"), "name at least one setting to change"));
    }

    @ParameterizedTest(name = "raidctl {0}")
    @MethodSource("usageErrors")
    void usageErrorsExitWith2AndOneLine(List<String> args, String says) {
        Run run = here(args);
        assertEquals(2, run.exit(), run::toString);
        assertEquals("", run.out(), run::toString);
        assertTrue(run.err().startsWith("raidctl: ") && run.err().indexOf('\n') == run.err().length() - 1,
                run::toString);
        assertTrue(run.err().contains(says), run::toString);
        assertEquals(1, run.err().split("--help", -1).length - 1, () -> "one --help per message: " + run);
    }

    /** The logical drive commands. */
    @Nested
    @Tag("own-entry")
    class LogicalDriveCommands {
        static Stream<Arguments> logicalDriveReads() {
            return Stream.of(
                    Arguments.of(List.of("ld", "list"), List.of(
                            "Controller 0",
                            "  Logical drive 1: Data",
                            "    activity:      redundancy check: 37%, running",
                            "    members:       5+7, 6+8 (mirror pairs)",
                            "    RAID level:    10",
                            "  Logical drive 0: Archive",
                            "    RAID level:    50 (2 sub-arrays)",
                            "    activity:      rebuild: 42%, running",
                            "    write cache:   automatic, now write-back")),
                    Arguments.of(List.of("ld", "show", "-c", "1", "-d", "1"), List.of(
                            "Logical drive 1: Logs",
                            "  status:        critical",
                            "  size:          931.00 GiB (999653638144 bytes)")),
                    Arguments.of(List.of("ld", "resume", "rebuild", "-c", "1", "-d", "1"), List.of()));
        }

        @ParameterizedTest(name = "raidctl {0}")
        @MethodSource("logicalDriveReads")
        void logicalDriveReadsAndRefusals(List<String> args, List<String> lines) {
            assertPrintsLines(here(args), args, lines);
        }

        /** Each logical drive command that changes the machine and lines it must print; null machine is the built-in one. */
        static Stream<Arguments> logicalDriveRuns() {
            return Stream.of(
                    // An array created on the built-in machine is listed with what it was created with.
                    Arguments.of(null, List.of("ld", "create", "-c", "0", "-l", "1", "--name", "New mirror", "--drives", "10,11",
                            "--size", "100G", "--stripe", "128", "--write-cache", "write-through"), List.of(
                            "Created on controller 0:",
                            "  Logical drive 3: New mirror",
                            "    RAID level:    1",
                            "    size:          100.00 GiB (107374182400 bytes)",
                            "    members:       10, 11",
                            "    stripe size:   128 KiB",
                            "    write cache:   write-through",
                            "    read-ahead:    on")),
                    Arguments.of("logical.json", List.of("ld", "create", "-c", "0", "-l", "0", "--name", "Stripe", "--drives",
                            "5:0,6:0"), List.of(
                            "  Logical drive 2: Stripe",
                            "    size:          7.62 GiB (8192000000 bytes)")),
                    // A started rebuild shows its progress.
                    Arguments.of("logical.json", List.of("ld", "start", "rebuild", "-c", "0", "-d", "1", "--drives", "7"),
                            List.of("Logical drive 1: Parity",
                                    "  activity:      rebuild: 0%, running",
                                    "  members:       2, 3, 7 (rebuild target)")),
                    Arguments.of("logical.json", List.of("ld", "start", "migration", "-c", "0", "-d", "0", "-l", "5",
                            "--drives", "5"), List.of("  activity:      migration to RAID 5: 0%, running",
                                    "  members:       0, 1, 5")),
                    Arguments.of(null, List.of("ld", "pause", "check", "-c", "0", "-d", "1"),
                            List.of("  activity:      redundancy check: 37%, paused")),
                    Arguments.of(null, List.of("ld", "stop", "rebuild", "-c", "1", "-d", "1"),
                            List.of("  activity:      none")),
                    Arguments.of("logical.json", List.of("ld", "set", "-c", "0", "-d", "0", "--name", "Boot",
                            "--write-cache", "auto", "--read-ahead", "off"), List.of(
                            "Logical drive 0: Boot",
                            "  write cache:   automatic, now off",
                            "  read-ahead:    off")),
                    Arguments.of("logical.json", List.of("ld", "delete", "-c", "0", "-d", "0", "--yes"),
                            List.of("Deleted logical drive 0 of controller 0.")));
        }

        @ParameterizedTest(name = "raidctl {1}")
        @MethodSource("logicalDriveRuns")
        void logicalDriveCommands(String machine, List<String> args, List<String> lines) throws Exception {
            assertPrintsLines(raidctl(machine, args), args, lines);
        }

        private static void assertPrintsLines(Run run, List<String> args, List<String> lines) {
            boolean resumeOfRunning = args.contains("resume");
            assertEquals(resumeOfRunning ? 2 : 0, run.exit(), run::toString);
            List<String> printed = List.of(run.out().split("\n"));
            for (String line : lines) {
                assertTrue(printed.contains(line), () -> "missing \"" + line + "\"\n" + run);
            }
            if (resumeOfRunning) {
                // Resuming a rebuild that is not paused is refused before the library is asked.
                assertTrue(run.err().startsWith("raidctl: nothing to resume: logical drive 1 of controller 1 has its"
                        + " rebuild running, not paused (activity: rebuild: 42%, running)"), run::toString);
            }
        }

        @Test
        void overlongNameIsRefusedBeforeTheBridgeIsAsked() throws Exception {
            // The library's name field holds 32 bytes; the console says so instead of passing the library's refusal on.
            Run run = raidctl("logical.json", List.of("ld", "create", "-c", "0", "-l", "1", "--name", "N".repeat(65),
                    "--drives", "5,6", "--size", "1G"));
            assertEquals(2, run.exit(), run::toString);
            assertTrue(run.err().startsWith("raidctl: --name is 65 bytes long: a logical drive's name holds at most 32"),
                    run::toString);
        }
    }

    /**
     * Runs raidctl inside this JVM, on its machine: the built-in one, as the
     * test runs without VORMEX_MACHINE. For cases that leave the machine as
     * it is, which need no process of their own.
     */
    private static Run here(List<String> args) {
        StringWriter out = new StringWriter();
        StringWriter err = new StringWriter();
        int exit = Main.run(args.toArray(String[]::new), new PrintWriter(out), new PrintWriter(err));
        return new Run(exit, out.toString(), err.toString());
    }

    private static Run raidctl(String machine, List<String> args) throws IOException, InterruptedException {
        if (machine != null) {
            Path file = Path.of(required("kelvora.machines"), machine);
            assertTrue(Files.isRegularFile(file), file::toString);
        }
        RaidctlJsonTest.Run run = RaidctlJsonTest.raidctl(machine, null, "C.UTF-8", args);
        return new Run(run.exit(), run.out(), run.err());
    }

    private static String required(String property) {
        String value = System.getProperty(property);
        if (value == null || value.isEmpty()) {
            fail("system property " + property + " is not set; run through CTest");
        }
        return value;
    }
}
