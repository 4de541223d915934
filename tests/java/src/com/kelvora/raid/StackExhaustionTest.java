package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import java.util.regex.PatternSyntaxException;

import org.junit.jupiter.api.Test;

/**
 * Native methods called with almost no stack left: a thread recurses until
 * StackOverflowError and, still in the handler, calls every native method,
 * while a second process rewrites the shared state file (VORMEX_STATE) over
 * and over, so that the library re-reads it on the calls. An overflow inside
 * the handler unwinds one frame, whose handler starts the calls again: each
 * method is thus reached with barely the stack the JVM keeps for native
 * code. The JVM must survive, and the calls must end normally once there is
 * room for them.
 */
@Machine("")
class StackExhaustionTest {
    private static final int ROUNDS = 6;

    private final List<MachineCalls.Call> calls = MachineCalls.of(Vocabulary.load());
    private final AtomicLong started = new AtomicLong();
    private final AtomicLong completed = new AtomicLong();

    /** Runs every call, the slow progress readings aside; then closes and reopens the session. */
    private void callEverything() {
        for (MachineCalls.Call c : calls) {
            if (!c.slow()) {
                started.incrementAndGet();
                try {
                    c.run().get();
                } catch (PatternSyntaxException e) {
                    // Pattern turns an overflow while compiling into this; the
                    // answer's formatting is the test's, not the bridge's.
                    if (!e.getDescription().startsWith("Stack overflow")) {
                        throw e;
                    }
                    throw new StackOverflowError();
                }
            }
        }
        Host.apiFinalize();
        Host.apiInitiate();
        completed.incrementAndGet();
    }

    private int descend(int depth) {
        try {
            return descend(depth + 1);
        } catch (StackOverflowError e) {
            callEverything();
            return depth;
        }
    }

    @Test
    void everyNativeMethodAnswersFromAStackOverflowHandler() throws Exception {
        String state = System.getenv("VORMEX_STATE");
        assertTrue(state != null && !state.isEmpty(), "run with VORMEX_STATE set (tests/java/CMakeLists.txt)");
        String vormexctl = System.getProperty("kelvora.vormexctl");
        assertTrue(vormexctl != null && Path.of(vormexctl).toFile().canExecute(), "kelvora.vormexctl");

        // The second process: the state file made anew as fast as it goes.
        Process rewriter = new ProcessBuilder("sh", "-c", "while \"$0\" reset >/dev/null; do :; done; exit 1",
                vormexctl).redirectErrorStream(true).start();
        try {
            // Once with room to spare, so that every class the calls use is
            // loaded before an overflow could interrupt its loading.
            callEverything();
            completed.set(0);
            for (int round = 0; round < ROUNDS; round++) {
                AtomicReference<Throwable> failure = new AtomicReference<>();
                // A small stack, so that the recursion reaches its end soon.
                Thread deep = new Thread(null, () -> {
                    try {
                        descend(0);
                    } catch (Throwable t) {
                        failure.set(t);
                    }
                }, "deep-" + round, 512 * 1024);
                deep.start();
                deep.join();
                if (failure.get() != null) {
                    throw new AssertionError("round " + round, failure.get());
                }
                assertTrue(rewriter.isAlive(), "the rewriting process stopped");
            }
        } finally {
            rewriter.destroy();
            rewriter.waitFor();
            assertEquals(0, Host.apiInitiate(), "Host.apiInitiate after the rounds");
        }
        assertEquals(ROUNDS, completed.get(), "one complete pass of the calls per round");
        assertTrue(started.get() > ROUNDS * (long) calls.size() / 2, "calls started: " + started.get());
    }
}
