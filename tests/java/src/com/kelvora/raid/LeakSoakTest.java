package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

import org.junit.jupiter.api.Test;

/**
 * Calls every method on every object of the built-in machine, round after
 * round, {@code kelvora.soak.calls} times in total, and checks that nothing
 * accumulates: after each call no string characters are held and no local
 * reference is left but a returned string (counted by the JNI function
 * wrappers of the jni_counter agent), local references stay within a native
 * frame's 16, and the process's resident memory after the warm-up rounds
 * stays flat to the end (the heap is fixed and touched at start-up, so what
 * grows is native memory).
 */
@Machine("")
class LeakSoakTest {
    /** Growth of the resident memory's floor that the run tolerates. */
    private static final long RSS_SLACK_KB = 1024;
    /** Calls after which memory is judged; shorter runs check the JNI counts only. */
    private static final long FULL_WARM_UP = 100_000;

    private static long residentKb() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        throw new IllegalStateException("no VmRSS in /proc/self/status");
    }

    @Test
    void nothingAccumulatesOverAMillionCalls() throws IOException {
        long total = Long.parseLong(System.getProperty("kelvora.soak.calls", "1000000"));
        assertTrue(JniCounter.installed(), "the jni_counter agent is not active");
        List<MachineCalls.Call> calls = MachineCalls.of(Vocabulary.load());
        long warmUp = Math.min(total / 10, FULL_WARM_UP);
        long sampleEvery = Math.max(1, total / 100);

        long[] counts = new long[4];
        long made = 0;
        long peakLocals = 0;
        // Resident memory, sampled: the lowest reading of the first and of
        // the last third after the warm-up. Collections and compilations
        // come and go; a leak lifts the floor.
        long rssWarm = 0;
        long floorEarly = Long.MAX_VALUE;
        long floorLate = Long.MAX_VALUE;
        long began = System.nanoTime();
        long measured = began;
        for (long round = 0; made < total; round++) {
            for (MachineCalls.Call c : calls) {
                // The waiting progress readings take part in one round in a thousand.
                if (made >= total || (c.slow() && round % 1000 != 0)) {
                    continue;
                }
                JniCounter.begin();
                c.run().get();
                JniCounter.end(counts);
                made++;
                // The first round also counts what the JDK's own natives do
                // while classes load.
                boolean returnsText = c.name().startsWith("Subsystem.apiGetUISchema")
                        || c.name().startsWith("Controller.getEvents");
                if (round > 0 && (counts[0] != (returnsText ? 1 : 0) || counts[2] != 0 || counts[1] > 16)) {
                    throw new AssertionError(c.name() + " left " + counts[0] + " local references and " + counts[2]
                            + " string characters, with " + counts[1] + " local references live at once");
                }
                if (round > 0) {
                    peakLocals = Math.max(peakLocals, counts[1]);
                }
                if (made == warmUp) {
                    rssWarm = residentKb();
                    measured = System.nanoTime();
                } else if (made > warmUp && made % sampleEvery == 0) {
                    long rss = residentKb();
                    long third = (total - warmUp) / 3;
                    if (made <= warmUp + third) {
                        floorEarly = Math.min(floorEarly, rss);
                    } else if (made > total - third) {
                        floorLate = Math.min(floorLate, rss);
                    }
                }
            }
        }
        double took = (System.nanoTime() - began) / 1e9;
        long rssEnd = residentKb();
        JniCounter.end(counts);
        System.out.printf("soak: %d calls of %d distinct calls in %.1f s (%.0f/s after warm-up); resident memory"
                + " %.1f MB after %d warm-up calls, %.1f MB at the end, lowest %.1f MB in the first third and"
                + " %.1f MB in the last; string characters outstanding %d; local references left per call 0,"
                + " at most %d live in one call%n",
                made, calls.size(), took, (made - warmUp) / ((System.nanoTime() - measured) / 1e9),
                rssWarm / 1024.0, warmUp, rssEnd / 1024.0, floorEarly / 1024.0, floorLate / 1024.0, counts[3],
                peakLocals);

        assertEquals(0, counts[3], "string characters outstanding in the process");
        // A short run ends before the JVM has settled (compilation goes on).
        if (warmUp >= FULL_WARM_UP && floorEarly != Long.MAX_VALUE && floorLate != Long.MAX_VALUE) {
            long growth = floorLate - floorEarly;
            assertTrue(growth < RSS_SLACK_KB, () -> "resident memory grew by " + growth + " kB over the run");
        }
    }
}
