package com.kelvora.raidctl;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * raidctl watch on a pseudo-terminal of 60, 80 and 120 columns (made by
 * script(1)): every row fits, each redraw goes back over exactly the rows
 * the last look drew, and the end says what the operation left behind.
 */
class WatchTerminalTest {
    private static final Pattern BACK = Pattern.compile("\033\\[(\\d+)A\033\\[J");

    @ParameterizedTest(name = "{0} columns")
    @ValueSource(ints = {60, 80, 120})
    void redrawsFitTheTerminal(int columns, @TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        // The redundancy check of controller 0's array 1 ends within a few seconds of the wall clock: the
        // machine is made without VORMEX_CLOCK, which would hold its clock in the state file.
        String vormexctl = RaidctlJsonTest.required("kelvora.vormexctl");
        String command = "unset VORMEX_CLOCK; " + vormexctl + " reset >/dev/null && " + vormexctl
                + " speed 1000000 >/dev/null && stty cols " + columns + " rows 40 && exec "
                + RaidctlJsonTest.required("kelvora.raidctl") + " watch 0 --interval 0.3";
        RaidctlJsonTest.Run run = RaidctlJsonTest.raidctl(null, state, "C.UTF-8",
                List.of(), List.of("script", "-qec", command, "/dev/null"));
        assertEquals(0, run.exit(), run::toString);
        String out = run.out().replace("\r\n", "\n");
        List<Integer> backs = new ArrayList<>();
        List<String> looks = new ArrayList<>();
        Matcher m = BACK.matcher(out);
        int from = 0;
        while (m.find()) {
            looks.add(out.substring(from, m.start()));
            backs.add(Integer.parseInt(m.group(1)));
            from = m.end();
        }
        looks.add(out.substring(from));
        assertTrue(looks.size() >= 3, "at least two redraws: " + run);
        for (int i = 0; i < backs.size(); i++) {
            assertEquals(looks.get(i).split("\n", -1).length - 1, backs.get(i), "rows drawn vs rows gone back: " + run);
        }
        for (String line : out.replaceAll("\033\\[\\d*[AJ]", "").split("\n")) {
            assertTrue(line.codePointCount(0, line.length()) < columns, "wider than " + columns + ": " + line);
        }
        String last = looks.get(looks.size() - 1);
        assertTrue(last.contains("redundancy check finished, optimal"), run::toString);
        assertTrue(last.endsWith("All background operations have finished.\n"), run::toString);
        assertTrue(looks.get(1).matches("(?s).*\\d+% [0-9.]+%/s eta \\S+\n"), run::toString);
    }

    /** Off a terminal every look carries its time; paused operations alone end the watch. */
    @Test
    void stampsEachLookAndEndsWhenOnlyPausedOperationsRemain(@TempDir Path dir) throws Exception {
        Path state = dir.resolve("machine.json");
        RaidctlJsonTest.vormexctl(state, "reset");
        RaidctlJsonTest.Run pause = RaidctlJsonTest.raidctl(null, state, "C.UTF-8",
                List.of("pause", "check", "-c", "0", "-d", "1"));
        assertEquals(0, pause.exit(), pause::toString);
        RaidctlJsonTest.Run run = RaidctlJsonTest.raidctl(null, state, "C.UTF-8", List.of("watch", "0"));
        assertEquals(0, run.exit(), run::toString);
        assertTrue(run.out().matches("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ [^\n]*\n)+"), run::toString);
        assertTrue(run.out().contains(" logical drive 1 \"Data\" redundancy check ["), run::toString);
        assertTrue(run.out().endsWith("Z Only paused operations remain.\n"), run::toString);
    }

    /** The time to go is what is left (100 % less the percent done) at the speed seen. */
    @ParameterizedTest(name = "{0}% at {1}%/s: {2}")
    @CsvSource({"40, 2.0, ' 40% 2.00%/s eta 30s'", "0, 0.5, '  0% 0.50%/s eta 3m20s'", "99, 1.0, ' 99% 1.00%/s eta 1s'",
        "10, 0.01, ' 10% 0.01%/s eta 2h30m'"})
    void timeToGoCountsWhatIsLeft(int percent, double speed, String tail) {
        WatchCommand.Operation o = new WatchCommand.Operation(0, true, 1, "Data", "rebuild", percent, false,
                "critical", false);
        String line = WatchCommand.line(o, speed, 200);
        assertTrue(line.endsWith(tail), line);
    }
}
