package com.kelvora.raidctl;

import com.kelvora.raidctl.run.Run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.api.parallel.Execution;
import org.junit.jupiter.api.parallel.ExecutionMode;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The machine-readable side of raidctl: every read command's --json
 * document against raidctl.schema.json (system property kelvora.schema),
 * the same under any locale, with the error in the document when the
 * machine cannot be read; and the exit status of {@code status}.
 */
class RaidctlJsonTest {
    record Run(int exit, String out, String err) {
        @Override
        public String toString() {
            return "exit " + exit + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    static Stream<Arguments> documents() {
        return Stream.of(
                Arguments.of(List.of("show", "--json"), null, 0),
                Arguments.of(List.of("--json"), null, 0),
                Arguments.of(List.of("status", "--json"), null, 1),
                Arguments.of(List.of("status", "--json"), "empty.json", 0),
                Arguments.of(List.of("status", "--json"), "health.json", 7),
                Arguments.of(List.of("show", "--json"), "health.json", 1),
                Arguments.of(List.of("show", "--json"), "drives.json", 0),
                Arguments.of(List.of("show", "--json"), "malformed.json", 1),
                Arguments.of(List.of("status", "--json"), "malformed.json", 4),
                Arguments.of(List.of("controller", "--json"), null, 0),
                Arguments.of(List.of("controller", "0", "--json"), "controller.json", 1), // drive lists unreadable
                Arguments.of(List.of("ld", "list", "--json"), null, 0),
                Arguments.of(List.of("ld", "show", "-c", "1", "--logical-drive", "1", "--json"), null, 0),
                Arguments.of(List.of("ld", "show", "-c", "0", "-d", "7", "--json"), null, 2),
                Arguments.of(List.of("drives", "--json"), "drives.json", 0),
                Arguments.of(List.of("drives", "0", "99", "--json"), null, 2),
                Arguments.of(List.of("enclosures", "--json"), null, 0),
                Arguments.of(List.of("events", "--json"), null, 0),
                Arguments.of(List.of("events", "--all", "--severity", "warning", "--json"), null, 0),
                Arguments.of(List.of("events", "-n", "2", "--json"), null, 0),
                Arguments.of(List.of("events", "9", "--json"), null, 2),
                Arguments.of(List.of("events", "--json"), "malformed.json", 1),
                Arguments.of(List.of("watch", "--once", "--json"), null, 1),  // the machine's health: a rebuild runs
                Arguments.of(List.of("watch", "--once", "--json"), "malformed.json", 1),
                // The change commands: done, refused before anything changed, and refused by the library.
                Arguments.of(List.of("create", "-c", "0", "-l", "1", "--name", "New", "--drives", "10,11", "--size", "10G",
                        "--json"), null, 0),
                Arguments.of(List.of("ld", "create", "-c", "0", "-l", "5", "--name", "New", "--drives", "10,11",
                        "--json"), null, 2),
                Arguments.of(List.of("create", "-c", "0", "-l", "1", "--drives", "10,11", "--json"), null, 2),
                Arguments.of(List.of("delete", "-c", "0", "-d", "2", "--yes", "--json"), null, 0),
                Arguments.of(List.of("ld", "delete", "-c", "0", "-d", "2", "--json"), null, 2),
                Arguments.of(List.of("ld", "set", "-c", "0", "-d", "0", "--name", "Boot", "--read-ahead", "off",
                        "--json"), null, 0),
                Arguments.of(List.of("pause", "check", "-c", "0", "-d", "1", "--json"), null, 0),
                Arguments.of(List.of("ld", "stop", "check", "-c", "0", "-d", "0", "--json"), null, 2),
                Arguments.of(List.of("configure", "0", "buzzer=off", "port-hot-plug-3=on", "--json"), null, 0),
                Arguments.of(List.of("configure", "1", "rebuildRate=1", "--json"), "controller.json", 1),
                Arguments.of(List.of("drive-settings", "0", "10", "--smart", "off", "--json"), null, 0),
                Arguments.of(List.of("patrol", "start", "0", "10", "--json"), null, 0),
                Arguments.of(List.of("identify", "start", "-c", "0", "-p", "10", "--json"), null, 0),
                Arguments.of(List.of("extent", "split", "0", "10", "0", "--offset", "1G", "--json"), null, 0),
                Arguments.of(List.of("extent", "free", "0", "0", "0", "--json"), null, 2),
                // Usage errors and --version: a document all the same.
                Arguments.of(List.of("events", "--severity", "bogus", "--json"), null, 2),
                Arguments.of(List.of("stauts", "--json"), null, 2),
                Arguments.of(List.of("ld", "lst", "--json"), null, 2),
                Arguments.of(List.of("status", "--jsn", "--json"), null, 2),
                Arguments.of(List.of("--json", "--version"), null, 0));
    }

    // Rows side by side (as many as the machine has cores): each runs its own
    // machine, without a state file.
    @ParameterizedTest(name = "raidctl {0} on {1}")
    @MethodSource("documents")
    @Execution(ExecutionMode.CONCURRENT)
    @SuppressWarnings("unchecked")
    void documentsFollowTheSchema(List<String> args, String machine, int exit) throws Exception {
        JsonSchemaSubset schema = new JsonSchemaSubset(Files.readString(Path.of(required("kelvora.schema"))));
        Run run = raidctl(machine, null, "C.UTF-8", args);
        assertEquals(exit, run.exit(), run::toString);
        String[] lines = run.out().split("\n");
        assertEquals(1, lines.length, run::toString);
        Map<String, Object> doc = (Map<String, Object>) JsonSchemaSubset.parse(lines[0]);
        assertEquals(List.of(), schema.validate(doc), run::toString);
        if (exit == 0) {
            assertEquals(null, doc.get("error"), run::toString);
            assertTrue(doc.size() > 3, () -> "no data besides the document's head: " + run);
        } else if (!"status".equals(doc.get("command")) && !"watch".equals(doc.get("command")) || exit == 4) {
            Map<String, Object> error = (Map<String, Object>) doc.get("error");
            assertEquals((long) exit, error.get("exit_status"), run::toString);
        }
        Run plain = raidctl(machine, null, "C", args);
        String lookTime = "\"time\":\\d+,";  // watch's moment of looking
        assertEquals(run.out().replaceAll(lookTime, ""), plain.out().replaceAll(lookTime, ""),
                "the locale changed the document");
    }

    /**
     * The documents of a small machine (machines/golden.json), every value as
     * its description gives it: 256 MiB of controller memory in bytes, a
     * 2 000 000-sector mirror, its redundancy check at 0 % (an activity, not
     * none), the drives on ports 0 and 1 as the description places them.
     */
    @Test
    void documentsCarryTheMachinesValues() throws Exception {
        String drive = "{\"number\":%d,\"model\":\"Stellan ST500LM\",\"serial_number\":\"G%d\",\"firmware\":\"LM12\","
                + "\"size_bytes\":1024000000,\"port\":%d,\"enclosure\":0,\"extents\":[{\"number\":0,\"start_lba\":0,"
                + "\"size_bytes\":1024000000,\"use\":\"in_array\",\"logical_drive\":0,\"functional\":true,"
                + "\"maintenance\":\"none\"}],\"bad_sectors\":[]}";
        String array = "{\"number\":0,\"name\":\"Mirror\",\"raid_level\":\"1\",\"raid_level_code\":1,\"status\":\"online\","
                + "\"size_bytes\":1024000000,\"stripe_kib\":64,\"sector_size_bytes\":512,\"write_cache\":\"write-back\","
                + "\"read_ahead\":true,\"members\":[{\"drive\":0,\"extent\":0,\"state\":\"online\"},{\"drive\":1,"
                + "\"extent\":0,\"state\":\"online\"}],\"activity\":{\"kind\":\"redundancy_check\",\"state\":\"running\","
                + "\"percent\":0,\"start_time\":1766480000}}";
        assertEquals("{\"format_version\":2,\"command\":\"show\",\"error\":null,\"controllers\":[{\"index\":0,"
                + "\"subsystem\":33537,\"model\":\"Kelvora HBA (ID=0x8350)\",\"serial_number\":\"GOLD-0\","
                + "\"firmware_version\":\"1.2.3.4\",\"memory_bytes\":268435456,\"battery\":null,\"logical_drives\":["
                + array + "],\"physical_drives\":[" + String.format(drive, 0, 0, 0) + "," + String.format(drive, 1, 1, 1)
                + "],\"enclosures\":[],\"errors\":[]}]}\n",
                raidctl("golden.json", null, "C.UTF-8", List.of("show", "--json")).out());
        assertEquals("0|0|Mirror|1|1|online|1024000000|64|512|write-back|true|0:0:online,1:0:online|redundancy_check|"
                + "running|0|1766480000\n", raidctl("golden.json", null, "C.UTF-8", List.of("ld", "list", "-t", "|")).out());
        Run text = raidctl("golden.json", null, "C.UTF-8", List.of("drives", "0", "1"));
        assertTrue(text.out().contains("\n    port:           1\n"), text::toString);
    }

    /**
     * A run whose standard output cannot be written (a full disk) fails,
     * saying so on standard error, whatever the command answered.
     */
    @Test
    void writeErrorsFailTheRun() throws Exception {
        // Each answers 0 when its output is written: status on a machine without arrays.
        for (List<String> args : List.of(List.of("show"), List.of("status", "--json"), List.of("ld", "list", "-t", ","))) {
            List<String> command = new ArrayList<>(List.of(required("kelvora.raidctl")));
            command.addAll(args);
            ProcessBuilder builder = new ProcessBuilder(command).redirectOutput(new java.io.File("/dev/full"));
            builder.environment().put("VORMEX_STATE", "");
            builder.environment().remove("VORMEX_MACHINE");
            if (args.get(0).equals("status")) {
                builder.environment().put("VORMEX_MACHINE", Path.of(required("kelvora.machines"), "empty.json").toString());
            }
            Process p = builder.start();
            String err = read(p.getErrorStream());
            assertTrue(p.waitFor(60, TimeUnit.SECONDS), err);
            assertEquals(1, p.exitValue(), err);
            assertEquals("raidctl: standard output could not be written (No space left on device): what was printed"
                    + " is incomplete\n", err);
        }
        // A reader that is gone before raidctl writes (true reads nothing) wanted nothing: no failure.
        Run head = raidctl(null, null, "C.UTF-8", List.of("show"), List.of("bash", "-c",
                "set -o pipefail; \"$0\" \"$@\" | true", required("kelvora.raidctl")));
        assertEquals(0, head.exit(), head::toString);
        assertEquals("", head.err(), head::toString);
    }

    /** A change command's document carries what it changed, as read back; its text output is left out. */
    @Test
    void changeDocumentsCarryWhatChanged() throws Exception {
        Run created = raidctl(null, null, "C.UTF-8", List.of("create", "-c", "0", "-l", "1", "--name", "New", "--drives",
                "10,11", "--size", "10G", "--write-cache", "write-through", "--json"));
        assertTrue(created.out().startsWith("{\"format_version\":2,\"command\":\"create\",\"error\":null,"
                + "\"logical_drives\":[{\"controller\":0,\"number\":3,\"name\":\"New\",\"raid_level\":\"1\","),
                created::toString);
        assertTrue(created.out().contains("\"size_bytes\":10737418240,") && created.out().contains(
                "\"write_cache\":\"write-through\""), created::toString);
        assertEquals("", created.err(), created::toString);

        Run deleted = raidctl(null, null, "C.UTF-8", List.of("delete", "-c", "0", "-d", "2", "--yes", "--json"));
        assertTrue(deleted.out().contains("\"deleted\":{\"controller\":0,\"number\":2,\"name\":\"Scratch\"}"),
                deleted::toString);

        Run split = raidctl(null, null, "C.UTF-8", List.of("extent", "split", "0", "10", "0", "--offset", "1G",
                "--json"));
        assertTrue(split.out().contains("\"extents\":[{\"number\":0,\"start_lba\":0,\"size_bytes\":1073741824,"
                + "\"use\":\"free\""), split::toString);

        Run refused = raidctl(null, null, "C.UTF-8", List.of("ld", "stop", "check", "-c", "0", "-d", "0", "--json"));
        assertTrue(refused.out().contains("\"error\":{\"what\":\"ld stop\",\"code\":-1,\"message\":\"nothing to"
                + " stop: logical drive 0 of controller 0 runs no check (activity: none)\",\"exit_status\":2}"),
                refused::toString);
    }

    /** Each array's state decides the exit status; members are marked in the line and the document. */
    /**
     * The script listings carry the JSON values one record per line: on the
     * built-in machine controller 1's "Logs" rebuilds onto drive 7, so drive
     * 6 serves as its source and only drive 7 reads as being rebuilt.
     */
    @Test
    void scriptListingsCarryTheJsonValues(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        vormexctl(state, "reset");
        Run tabbed = raidctl(null, state, "C.UTF-8", List.of("status", "-t", "|"));
        assertEquals(1, tabbed.exit(), tabbed::toString);
        String[] lines = tabbed.out().split("\n");
        assertEquals(6, lines.length, tabbed::toString);
        // the judged state, the redundancy left and the spares follow the fields of format 1
        assertTrue(tabbed.out().startsWith("0|0|System|1|1|online|499289948160|64|512|write-back|true|"
                + "0:0:online,1:0:online|||||healthy|optimal|1|9\n"), tabbed::toString);
        assertTrue(tabbed.out().contains("\n1|1|Logs|1|1|critical|999653638144|64|512|write-through|false|"
                + "6:0:online,7:0:rebuilding|rebuild|running|42|1766482000|degraded|rebuilding|0|\n"), tabbed::toString);
        for (String line : lines) {
            assertEquals(20, line.split("\\|", -1).length, line);  // every record has every field
        }

        Run export = raidctl(null, state, "C.UTF-8", List.of("ld", "list", "-c", "1", "--export"));
        assertEquals(0, export.exit(), export::toString);
        assertTrue(export.out().startsWith("CONTROLLER=1\nNUMBER=0\nNAME=Archive\nRAID_LEVEL=50\n"), export::toString);
        assertTrue(export.out().contains("\n\nCONTROLLER=1\nNUMBER=1\nNAME=Logs\n"), export::toString);
        assertTrue(export.out().contains("\nMEMBERS=6:0:online,7:0:rebuilding\nACTIVITY_KIND=rebuild\n"),
                export::toString);

        Run json = raidctl(null, state, "C.UTF-8", List.of("ld", "show", "-c", "1", "-d", "1", "--json"));
        assertTrue(json.out().contains("\"members\":[{\"drive\":6,\"extent\":0,\"state\":\"online\"},"
                + "{\"drive\":7,\"extent\":0,\"state\":\"rebuilding\"}]"), json::toString);

        Run missing = raidctl(null, state, "C.UTF-8", List.of("drives", "0", "99", "-t", ","));
        assertEquals(2, missing.exit(), missing::toString);
        assertEquals("", missing.out(), missing::toString);
        assertTrue(missing.err().contains("no physical drive 99 on controller 0"), missing::toString);
    }

    /** --follow prints the events that arrive after the log it printed, in UTC marked Z, and --for ends it. */
    @Test
    void eventsFollowPrintsNewEvents(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        vormexctl(state, "reset");
        ProcessBuilder builder = new ProcessBuilder(required("kelvora.raidctl"), "events", "0", "-n", "1",
                "--follow", "--for", "5", "--interval", "0.2").redirectErrorStream(true);
        builder.environment().put("VORMEX_STATE", state.toString());
        builder.environment().remove("VORMEX_MACHINE");
        Process process = builder.start();
        process.getOutputStream().close();
        java.io.BufferedReader lines = new java.io.BufferedReader(
                new java.io.InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
        StringBuilder out = new StringBuilder();
        for (String line = lines.readLine(); line != null; line = lines.readLine()) {
            out.append(line).append('\n');
            if (line.contains("most recent of ")) {
                vormexctl(state, "fail-drive", "0", "10");  // after the printed log: only --follow shows it
            }
        }
        assertTrue(process.waitFor(60, TimeUnit.SECONDS), out::toString);
        assertEquals(0, process.exitValue(), out::toString);
        assertTrue(out.toString().startsWith("Controller 0\n  TIME (UTC)  "), out::toString);
        assertTrue(out.toString().matches("(?s).*most recent of \\d+ events; --all shows every one\\)\n"
                + "controller 0  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ  error  0x00050006  -"
                + "  Physical drive 10 failed\n"), out::toString);
    }

    @Test
    void statusFollowsWhatHappensToTheMachine(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        vormexctl(state, "reset");
        Run start = raidctl(null, state, "C.UTF-8", List.of("status"));
        assertEquals(1, start.exit(), start::toString);
        assertTrue(start.out().startsWith("WARNING: 1 rebuilding, 1 without a spare; 6 arrays, 24 drives on 3"
                + " controllers (a SIMULATED machine, no real controllers)\ncontroller 0 logical drive 0 \"System\" RAID 1 465.00 GiB optimal [UU] drives 0 1\n"),
                start::toString);
        assertTrue(start.out().contains("controller 1 logical drive 1 \"Logs\" RAID 1 931.00 GiB rebuilding [UR] drives"
                + " 6 7(R) rebuild"), start::toString);
        vormexctl(state, "fail-drive", "0", "9"); // the spare, so that nothing replaces drive 3
        vormexctl(state, "fail-drive", "0", "3");
        Run degraded = raidctl(null, state, "C.UTF-8", List.of("status", "-q", "0"));
        assertEquals(1, degraded.exit(), degraded::toString);
        // the controller's one spare failed: every redundant array of it has none left
        assertEquals("warning: controller 0 physical drive 3: failed (a member of logical drive 1)\n"
                + "warning: controller 0 physical drive 9: failed (a global spare)\n"
                + "warning: controller 0 logical drive 0 \"System\": no spare left\n"
                + "warning: controller 0 logical drive 1 \"Data\": one member failed (drive 3), no spare left to"
                + " rebuild onto\n"
                + "warning: controller 0 logical drive 1 \"Data\": no spare left\n"
                + "warning: controller 0 logical drive 2 \"Scratch\": no spare left\n", degraded.out(),
                degraded::toString);
        vormexctl(state, "fail-drive", "2", "0");
        Run offline = raidctl(null, state, "C.UTF-8", List.of("status", "--json"));
        assertEquals(3, offline.exit(), offline::toString);
        assertTrue(offline.out().contains("\"members\":[{\"drive\":0,\"extent\":0,\"state\":\"failed\"},"
                + "{\"drive\":1,\"extent\":0,\"state\":\"online\"}]"), offline::toString);
        assertTrue(offline.out().contains("\"exit_status\":3"), offline::toString);
        assertTrue(offline.out().contains("\"severity\":\"critical\",\"kind\":\"array_offline\",\"controller\":2,"
                + "\"subject\":\"logical_drive\",\"number\":0,\"part\":null,\"key\":\"array_offline/2/logical_drive/0\","
                + "\"reason\":\"controller 2 logical drive 0 \\\"Fast\\\": offline, one member failed (drive 0)\"}"),
                offline::toString);
    }

    /**
     * The exit status as a bit mask over machine states, read failures among
     * them (machines/health.json has one state per controller), the summary
     * line first, and a monitoring plugin's status and line.
     */
    static Stream<Arguments> exitStatuses() {
        return Stream.of(
                Arguments.of("health.json", List.of("0"), 3, "CRITICAL: 1 array offline, 1 drive failed; 1 array,"
                        + " 3 drives on 1 controller", 2),
                Arguments.of("health.json", List.of("1"), 1, "WARNING: 1 without a spare, 1 drive failed; 1 array,"
                        + " 3 drives on 1 controller", 1),
                Arguments.of("health.json", List.of("2"), 1, "WARNING: 1 drive failed; 1 array, 4 drives on"
                        + " 1 controller", 1),
                Arguments.of("health.json", List.of("3"), 2, "CRITICAL: 1 array offline; 1 array, 1 drive on"
                        + " 1 controller", 2),
                Arguments.of("health.json", List.of("4"), 4, "UNKNOWN: 1 unreadable; 1 array, 2 drives on 1 controller",
                        3),
                // an offline array beside an unreadable controller: both bits, and CRITICAL for a plugin
                Arguments.of("health.json", List.of("3", "4"), 6, "CRITICAL: 1 array offline, 1 unreadable; 2 arrays,"
                        + " 3 drives on 2 controllers", 2),
                Arguments.of("health.json", List.of("5"), 4, "UNKNOWN: 2 unreadable; 1 array, 3 drives on 1 controller",
                        3),
                Arguments.of("health.json", List.of("2", "5"), 5, "WARNING: 1 drive failed, 2 unreadable; 2 arrays,"
                        + " 7 drives on 2 controllers", 1),
                Arguments.of("health.json", List.of("6"), 1, "WARNING: 1 degraded, 1 rebuild aborted, 1 without a"
                        + " spare, 2 drives failed; 1 array, 4 drives on 1 controller", 1),
                Arguments.of("health.json", List.of("7"), 1, "WARNING: 4 sensors out of limits; 1 array, 2 drives on"
                        + " 1 controller", 1),
                Arguments.of("health.json", List.of("8"), 0, "OK: healthy; 1 array, 3 drives on 1 controller", 0),
                Arguments.of("health.json", List.of("9"), 1, "WARNING: 1 rebuilding, 1 without a spare, 1 drive"
                        + " failed; 1 array, 3 drives on 1 controller", 1),
                Arguments.of("health.json", List.of(), 7, "CRITICAL: 2 arrays offline, 1 degraded, 1 rebuilding,"
                        + " 1 rebuild aborted, 3 without a spare, 6 drives failed, 4 sensors out of limits, 3 unreadable;"
                        + " 10 arrays, 28 drives on 10 controllers", 2),
                // lists that cannot be read: neither healthy nor "no logical drives"
                Arguments.of("controller.json", List.of(), 4, "UNKNOWN: 7 unreadable; 0 arrays, 0 drives on"
                        + " 3 controllers", 3),
                Arguments.of("logical.json", List.of(), 1, "WARNING: 1 degraded, 1 drive failed; 2 arrays, 8 drives on"
                        + " 1 controller", 1),
                Arguments.of("empty.json", List.of(), 0, "OK: healthy; 0 arrays, 0 drives on 0 controllers", 0));
    }

    @ParameterizedTest(name = "status {1} on {0}: {2}")
    @MethodSource("exitStatuses")
    void statusExitsWithItsBitsAndPluginStatus(String machine, List<String> controllers, int exit, String summary,
            int plugin) throws Exception {
        List<String> args = new ArrayList<>(List.of("status"));
        args.addAll(controllers);
        Run run = raidctl(machine, null, "C.UTF-8", args);
        assertEquals(exit, run.exit(), run::toString);
        // The machine is the simulated one: the summary line says so.
        assertEquals(summary + " (a SIMULATED machine, no real controllers)", run.out().split("\n")[0],
                run::toString);
        args.add("--nagios");
        Run check = raidctl(machine, null, "C.UTF-8", args);
        assertEquals(plugin, check.exit(), check::toString);
        String word = new String[] {"OK", "WARNING", "CRITICAL", "UNKNOWN"}[plugin];
        assertTrue(check.out().startsWith("RAID " + word + " - "), check::toString);
        assertTrue(check.out().split("\n")[0].matches(".* \\| arrays=\\d+ optimal=\\d+ degraded=\\d+ rebuilding=\\d+"
                + " offline=\\d+ drives=\\d+ failed_drives=\\d+ spares=\\d+ unreadable=\\d+"), check::toString);
    }

    @Test
    void aPluginCheckOfAMachineThatCannotBeReadIsUnknown() throws Exception {
        Run check = raidctl("malformed.json", null, "C.UTF-8", List.of("status", "--nagios"));
        assertEquals(3, check.exit(), check::toString);
        assertTrue(check.out().startsWith("RAID UNKNOWN - the machine could not be read: "), check::toString);
        Run status = raidctl("malformed.json", null, "C.UTF-8", List.of("status", "-q"));
        assertEquals(4, status.exit(), status::toString);
        Run quiet = raidctl("health.json", null, "C.UTF-8", List.of("status", "-q", "8"));
        assertEquals(0, quiet.exit(), quiet::toString);
        assertEquals("", quiet.out(), quiet::toString);
        Run healthy = raidctl("health.json", null, "C.UTF-8", List.of("status", "8", "--nagios"));
        assertEquals("RAID OK - 1 array optimal | arrays=1 optimal=1 degraded=0 rebuilding=0 offline=0 drives=3"
                + " failed_drives=0 spares=1 unreadable=0\n", healthy.out(), healthy::toString);
    }

    /**
     * watch tells how an operation ended: controller 1's rebuild onto drive 7
     * (held at 42 % by the frozen clock) is aborted when its target fails, and
     * the watch ends with the controller's health.
     */
    @Test
    void watchSaysHowAnOperationEnded(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        vormexctl(state, "reset");
        ProcessBuilder builder = new ProcessBuilder(required("kelvora.raidctl"), "watch", "1", "--interval", "0.2")
                .redirectErrorStream(true);
        builder.environment().put("VORMEX_STATE", state.toString());
        builder.environment().remove("VORMEX_MACHINE");
        Process process = builder.start();
        process.getOutputStream().close();
        java.io.BufferedReader lines = new java.io.BufferedReader(
                new java.io.InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
        StringBuilder out = new StringBuilder();
        boolean failed = false;
        for (String line = lines.readLine(); line != null; line = lines.readLine()) {
            out.append(line).append('\n');
            if (!failed && line.contains("logical drive 1 \"Logs\" rebuild [")) {
                vormexctl(state, "fail-drive", "1", "7");
                failed = true;
            }
        }
        assertTrue(process.waitFor(60, TimeUnit.SECONDS), out::toString);
        assertEquals(1, process.exitValue(), out::toString);
        assertTrue(out.toString().contains("Z logical drive 1 \"Logs\": rebuild aborted: its target drive 7 failed;"
                + " degraded\n"), out::toString);
        assertTrue(out.toString().endsWith("Z All background operations have finished.\n"), out::toString);
    }

    /** Runs vormexctl on the state file; it must succeed. Returns what it printed. */
    static String vormexctl(Path state, String... args) throws Exception {
        List<String> command = new ArrayList<>(List.of(required("kelvora.vormexctl")));
        command.addAll(List.of(args));
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
        builder.environment().put("VORMEX_STATE", state.toString());
        builder.environment().remove("VORMEX_MACHINE");
        Process p = builder.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(p.waitFor(60, TimeUnit.SECONDS), "vormexctl did not finish");
        assertEquals(0, p.exitValue(), out);
        return out;
    }

    static Run raidctl(String machine, Path state, String locale, List<String> args)
            throws IOException, InterruptedException {
        return raidctl(machine, state, locale, args, List.of(required("kelvora.raidctl")));
    }

    /** Runs {@code program} (raidctl, or a command that runs it) with the machine's environment. */
    static Run raidctl(String machine, Path state, String locale, List<String> args, List<String> program)
            throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(program);
        command.addAll(args);
        ProcessBuilder builder = new ProcessBuilder(command);
        Map<String, String> env = builder.environment();
        env.put("LC_ALL", locale);
        env.put("LANG", locale);
        env.remove("VORMEX_MACHINE");
        // Empty: a machine of this run only (the console's default state file is left alone).
        env.put("VORMEX_STATE", "");
        if (machine != null) {
            env.put("VORMEX_MACHINE", Path.of(required("kelvora.machines"), machine).toString());
        }
        if (state != null) {
            env.put("VORMEX_STATE", state.toString());
        }
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<String> out = CompletableFuture.supplyAsync(() -> read(process.getInputStream()));
        CompletableFuture<String> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        if (!process.waitFor(60, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            fail("raidctl " + args + " did not finish within 60 s");
        }
        return new Run(process.exitValue(), out.join(), err.join());
    }

    private static String read(java.io.InputStream stream) {
        try (stream) {
            return new String(stream.readAllBytes(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }

    static String required(String property) {
        String value = System.getProperty(property);
        if (value == null || value.isEmpty()) {
            fail("system property " + property + " is not set; run through CTest");
        }
        return value;
    }
}
