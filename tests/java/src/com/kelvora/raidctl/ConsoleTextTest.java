package com.kelvora.raidctl;

import com.kelvora.raidctl.run.Run;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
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
import java.util.regex.Pattern;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The bytes raidctl prints and the names it takes: UTF-8 whatever the
 * locale the caller runs it under (C, unset as cron leaves it, one the
 * machine does not have, nothing at all as with {@code env -i}); a name
 * the JVM could not decode exactly refused, never written altered; and no
 * text from the machine (machines/hostile.json: names, models, firmware and
 * event texts holding OSC, CSI, C1 and bidirectional controls and line
 * breaks) reaching the terminal as anything but visible escapes, while
 * --json keeps it exact.
 */
class ConsoleTextTest {
    private static final String NAME = "Gr\u00f6\u00dfe \u00c5\u00e6";

    /** The caller's environment as a locale leaves it: LANG, LC_ALL; null for unset; "env -i" for nothing. */
    static Stream<Arguments> locales() {
        return Stream.of(
                Arguments.of("C", Map.of("LANG", "C", "LC_ALL", "C")),
                Arguments.of("POSIX in LC_ALL over UTF-8", Map.of("LANG", "C.UTF-8", "LC_ALL", "POSIX")),
                Arguments.of("C.UTF-8", Map.of("LANG", "C.UTF-8", "LC_ALL", "C.UTF-8")),
                Arguments.of("unset", Map.of()),
                Arguments.of("not installed", Map.of("LANG", "xx_YY.UTF-8")),
                Arguments.of("env -i", null));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("locales")
    void namesAreWrittenAndPrintedInUtf8(String locale, Map<String, String> env, @TempDir Path dir)
            throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        Run set = raidctl(env, state, List.of("ld", "set", "-c", "2", "-d", "0", "--name", NAME));
        assertEquals(0, set.exit(), set::toString);
        assertTrue(set.out().startsWith("Logical drive 0: " + NAME + "\n"), set::toString);
        assertEquals("", set.err(), set::toString);
        // What the library holds, as the simulator's own tool prints it.
        assertTrue(RaidctlJsonTest.vormexctl(state, "show").contains("\"name\": \"" + NAME + "\""), locale);

        Run status = raidctl(env, state, List.of("status"));
        assertTrue(status.out().contains("controller 2 logical drive 0 \"" + NAME + "\" RAID 0"), status::toString);
        Run json = raidctl(env, state, List.of("ld", "list", "-c", "2", "--json"));
        assertTrue(json.out().contains("\"name\":\"" + NAME + "\""), json::toString);
        Run script = raidctl(env, state, List.of("ld", "list", "-c", "2", "-t", ","));
        assertTrue(script.out().startsWith("2,0," + NAME + ",0,"), script::toString);
        Run export = raidctl(env, state, List.of("ld", "list", "-c", "2", "--export"));
        assertTrue(export.out().contains("\nNAME='" + NAME + "'\n"), export::toString);
        Run drives = raidctl(env, state, List.of("enclosures", "1"));
        assertTrue(drives.out().contains("temperature 1:       33 \u00b0C"), drives::toString);
    }

    /**
     * The JVM started without the launcher under the C locale decodes its
     * arguments as ASCII: a name outside it is refused, and the machine keeps
     * its name.
     */
    @Test
    void aNameTheJvmCouldNotDecodeIsRefused(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.vormexctl(state, "speed", "0");  // the running operations hold still
        // The class path and bridge folder the build tree's launcher names.
        String launcher = Files.readString(Path.of(RaidctlJsonTest.required("kelvora.raidctl")));
        java.util.regex.Matcher cp = Pattern.compile("-cp \"([^\"]+)\"").matcher(launcher);
        assertTrue(cp.find(), launcher);
        List<String> java = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", cp.group(1), "com.kelvora.raidctl.Main"));
        for (List<String> args : List.of(List.of("ld", "set", "-c", "2", "-d", "0", "--name", "B\u00e4ck"),
                List.of("create", "-c", "2", "-l", "1", "--name", "B\u00e4ck", "--drives", "2,3", "--size", "1G"))) {
            String before = RaidctlJsonTest.vormexctl(state, "show");
            List<String> command = new ArrayList<>(java);
            command.addAll(args);
            Run run = run(command, Map.of("LANG", "C", "LC_ALL", "C", "VORMEX_STATE", state.toString()));
            assertEquals(2, run.exit(), run::toString);
            assertTrue(run.err().contains("--name cannot be taken exactly: this Java runtime reads its arguments as"
                    + " ANSI_X3.4-1968, not UTF-8"), run::toString);
            assertEquals(before, RaidctlJsonTest.vormexctl(state, "show"), "the machine changed");
        }
    }

    /** What may not reach a terminal raw: C0 but the line break, DEL, C1, bidirectional controls. */
    private static final Pattern STEERING =
            Pattern.compile("[\\x00-\\x09\\x0b-\\x1f\\x7f-\\x9f\\u061c\\u200e\\u200f\\u202a-\\u202e\\u2066-\\u2069"
                    + "\\u2028\\u2029]");

    /** Every listing on the hostile machine, with what it must show of it, escaped. */
    static Stream<Arguments> listings() {
        String osc = "T\\u001b]0;owned\\u0007X";
        String csi = "C\\u001b[2J\\u001b[HX";
        String bidi = "\\u202etxt.exe\\u2066Y\\u2069";
        String lines = "N\\u000afake 0 online\\u000d\\u0008\\u007f\\u0085Z";
        return Stream.of(
                Arguments.of(List.of("show"), List.of("Logical drive 0: " + osc, "Logical drive 1: " + csi,
                        "Logical drive 2: " + bidi, "Logical drive 3: " + lines, "M\\u001b]8;;http://x/\\u0007L")),
                Arguments.of(List.of("status"), List.of("logical drive 0 \"" + osc + "\" RAID 0",
                        "logical drive 3 \"" + lines + "\" RAID 0")),
                Arguments.of(List.of("ld", "list"), List.of("Logical drive 1: " + csi, "Logical drive 2: " + bidi)),
                Arguments.of(List.of("ld", "show", "-c", "0", "-d", "3"), List.of("Logical drive 3: " + lines)),
                Arguments.of(List.of("events"), List.of("A\\u001b]0;t\\u0007  E\\u001b[31mred\\u000aline2\\u202e")),
                Arguments.of(List.of("watch", "--once"), List.of("logical drive 0 \"" + osc + "\" redundancy check")),
                Arguments.of(List.of("drives"), List.of("model:          M\\u001b]8;;http://x/\\u0007L",
                        "serial number:  S\\u009b6n", "firmware:       F\\u202eW")),
                Arguments.of(List.of("controller"), List.of("serial number: SN\\u001b[2J")),
                Arguments.of(List.of("status", "-t", "|"), List.of("0|3|" + lines + "|0|")),
                Arguments.of(List.of("drives", "--export"), List.of("MODEL='M\\u001b]8;;http://x/\\u0007L'")));
    }

    @ParameterizedTest(name = "raidctl {0}")
    @MethodSource("listings")
    void machineTextCannotSteerTheTerminal(List<String> args, List<String> shown) throws Exception {
        Run run = raidctl(Map.of("LANG", "C.UTF-8"), null, "hostile.json", args);
        assertFalse(STEERING.matcher(run.out() + run.err()).find(), run::toString);
        for (String s : shown) {
            assertTrue(run.out().contains(s), () -> "no " + s + " in\n" + run);
        }
    }

    /** --json keeps the exact texts: JSON escapes, decoded, give them back. */
    @Test
    void jsonKeepsTheExactText() throws Exception {
        Run run = raidctl(Map.of("LANG", "C"), null, "hostile.json", List.of("show", "--json"));
        assertFalse(STEERING.matcher(run.out()).find(), run::toString);
        String doc = run.out();
        @SuppressWarnings("unchecked")
        Map<String, Object> parsed = (Map<String, Object>) JsonSchemaSubset.parse(doc.trim());
        @SuppressWarnings("unchecked")
        Map<String, Object> controller = ((List<Map<String, Object>>) parsed.get("controllers")).get(0);
        @SuppressWarnings("unchecked")
        List<Map<String, Object>> arrays = (List<Map<String, Object>>) controller.get("logical_drives");
        assertEquals(List.of("T\u001b]0;owned\u0007X", "C\u001b[2J\u001b[HX", "\u202etxt.exe\u2066Y\u2069",
                "N\nfake 0 online\r\b\u007f\u0085Z"), arrays.stream().map(a -> a.get("name")).toList());
        @SuppressWarnings("unchecked")
        Map<String, Object> drive = ((List<Map<String, Object>>) controller.get("physical_drives")).get(0);
        assertEquals("M\u001b]8;;http://x/\u0007L", drive.get("model"));
        assertEquals("F\u202eW", drive.get("firmware"));
    }

    /** set --name refuses what create refuses: a name that would steer a terminal. */
    @ParameterizedTest(name = "[{index}] {0}")
    @ValueSource(strings = {"A\u001b]0;x\u0007", "A\u001b[2J", "\u202eA", "A\u2066B", "A\nB", "A\u0085", "A\tB",
        "A'B"})
    void namesThatWouldSteerATerminalAreRefused(String name, @TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.vormexctl(state, "speed", "0");  // the running operations hold still
        String before = RaidctlJsonTest.vormexctl(state, "show");
        for (List<String> args : List.of(List.of("ld", "set", "-c", "2", "-d", "0", "--name", name),
                List.of("create", "-c", "2", "-l", "1", "--name", name, "--drives", "2,3", "--size", "1G"))) {
            Run run = raidctl(Map.of("LANG", "C.UTF-8"), state, args);
            assertEquals(2, run.exit(), run::toString);
            assertTrue(run.err().contains(name.contains("'") ? "the name cannot hold a single quote"
                    : "a name holds no C0, C1 or bidirectional control characters"), run::toString);
            assertFalse(STEERING.matcher(run.out() + run.err()).find(), run::toString);
        }
        assertEquals(before, RaidctlJsonTest.vormexctl(state, "show"), "the machine changed");
    }

    /**
     * On a terminal (script(1)) offline and critical states are coloured,
     * unless NO_COLOR, --no-color or a dumb terminal says otherwise; never
     * off a terminal.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "raidctl status | true", "raidctl show | true", "NO_COLOR=1 raidctl status | false",
        "raidctl status --no-color | false", "TERM=dumb raidctl status | false", "NO_COLOR= raidctl status | true"})
    void colourOnATerminalOnly(String command, boolean coloured, @TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.vormexctl(state, "fail-drive", "2", "0");  // controller 2's RAID 0 goes offline
        String shell = command.replace("raidctl", RaidctlJsonTest.required("kelvora.raidctl"));
        RaidctlJsonTest.Run pty = RaidctlJsonTest.raidctl(null, state, "C.UTF-8", List.of(),
                List.of("script", "-qec", "export TERM=${TERM:-xterm}; " + shell, "/dev/null"));
        String red = "\033[31moffline\033[0m";
        assertEquals(coloured, pty.out().contains(red), pty::toString);
        assertEquals(coloured, pty.out().contains("\033["), pty::toString);
        assertTrue(pty.out().contains("offline"), pty::toString);
        RaidctlJsonTest.Run piped = RaidctlJsonTest.raidctl(null, state, "C.UTF-8", List.of(command.split(" ")[1]));
        assertFalse(piped.out().contains("\033"), piped::toString);
    }

    /** The help fills the terminal's width; off a terminal it is 80 columns (the README's). */
    @ParameterizedTest(name = "{0} columns")
    @ValueSource(ints = {60, 80, 132})
    void helpFollowsTheTerminalsWidth(int columns) throws Exception {
        RaidctlJsonTest.Run run = RaidctlJsonTest.raidctl(null, null, "C.UTF-8", List.of(), List.of("script", "-qec",
                "stty cols " + columns + "; " + RaidctlJsonTest.required("kelvora.raidctl") + " --help --no-color",
                "/dev/null"));
        assertEquals(0, run.exit(), run::toString);
        int widest = 0;
        for (String line : run.out().replace("\r\n", "\n").split("\n")) {
            widest = Math.max(widest, line.codePointCount(0, line.length()));
        }
        assertTrue(widest <= columns && widest > columns - 10, () -> "widest line " + run);
    }

    /** vormexctl: a usage error is one line; a name it prints cannot steer the terminal either. */
    @Test
    void vormexctlSaysUsageErrorsInOneLineAndEscapesNames(@TempDir Path dir) throws Exception {
        String vormexctl = RaidctlJsonTest.required("kelvora.vormexctl");
        for (List<String> args : List.<List<String>>of(List.of("frobnicate"), List.of(), List.of("fail-drive", "0"))) {
            List<String> command = new ArrayList<>(List.of(vormexctl));
            command.addAll(args);
            Run run = run(command, Map.of("VORMEX_STATE", dir.resolve("m.json").toString()));
            assertEquals(2, run.exit(), run::toString);
            assertEquals("", run.out(), run::toString);
            assertTrue(run.err().startsWith("vormexctl: ") && run.err().endsWith(" (see 'vormexctl --help')\n")
                    && run.err().indexOf('\n') == run.err().length() - 1, run::toString);
        }
        Map<String, String> hostile = Map.of("VORMEX_STATE", dir.resolve("h.json").toString(), "VORMEX_MACHINE",
                Path.of(RaidctlJsonTest.required("kelvora.machines"), "hostile.json").toString());
        assertEquals(0, run(List.of(vormexctl, "reset"), hostile).exit());
        Run status = run(List.of(vormexctl, "status"), hostile);
        assertTrue(status.out().contains("logical drive 0 \"T\\u001b]0;owned\\u0007X\": redundancy check 10%"),
                status::toString);
        assertFalse(STEERING.matcher(status.out()).find(), status::toString);
    }

    record Run(int exit, String out, String err) {
        @Override
        public String toString() {
            return "exit " + exit + "\n--- stdout\n" + out + "--- stderr\n" + err;
        }
    }

    private static Run raidctl(Map<String, String> locale, Path state, List<String> args) throws Exception {
        return raidctl(locale, state, null, args);
    }

    /** The launcher with only {@code locale} of the locale variables; null: nothing at all (env -i). */
    private static Run raidctl(Map<String, String> locale, Path state, String machine, List<String> args)
            throws Exception {
        List<String> command = new ArrayList<>(List.of(RaidctlJsonTest.required("kelvora.raidctl")));
        command.addAll(args);
        Map<String, String> env = new java.util.HashMap<>();
        if (locale != null) {
            env.putAll(System.getenv());
            env.keySet().removeIf(k -> k.equals("LANG") || k.equals("LANGUAGE") || k.startsWith("LC_")
                    || k.equals("VORMEX_MACHINE"));
            env.putAll(locale);
        }
        env.put("VORMEX_STATE", state == null ? "" : state.toString());
        if (machine != null) {
            env.put("VORMEX_MACHINE", Path.of(RaidctlJsonTest.required("kelvora.machines"), machine).toString());
        }
        return run(command, env);
    }

    private static Run run(List<String> command, Map<String, String> env) throws IOException, InterruptedException {
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.environment().clear();
        builder.environment().putAll(env);
        builder.environment().putIfAbsent("VORMEX_CLOCK", "frozen");
        Process process = builder.start();
        process.getOutputStream().close();
        CompletableFuture<byte[]> out = CompletableFuture.supplyAsync(() -> read(process.getInputStream()));
        CompletableFuture<byte[]> err = CompletableFuture.supplyAsync(() -> read(process.getErrorStream()));
        if (!process.waitFor(60, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            fail(command + " did not finish within 60 s");
        }
        return new Run(process.exitValue(), utf8(out.join()), utf8(err.join()));
    }

    /** The bytes as UTF-8; bytes that are not UTF-8 fail the test. */
    private static String utf8(byte[] bytes) {
        try {
            return StandardCharsets.UTF_8.newDecoder().decode(java.nio.ByteBuffer.wrap(bytes)).toString();
        } catch (java.nio.charset.CharacterCodingException e) {
            fail("not UTF-8: " + new String(bytes, StandardCharsets.ISO_8859_1));
            return null;
        }
    }

    private static byte[] read(java.io.InputStream stream) {
        try (stream) {
            return stream.readAllBytes();
        } catch (IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }
}
