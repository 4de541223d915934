package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;

import org.junit.jupiter.api.Test;

/**
 * Sixteen threads call every method on every object of the built-in machine
 * at once, each in its own order, and every answer must equal the one the
 * same call gave on a single thread. The run is bounded by time
 * ({@code kelvora.stress.seconds}) and by the number of calls
 * ({@code kelvora.stress.calls}); the JNI checks watch every call.
 */
@Machine("")
class ConcurrencyStressTest {
    private static final int THREADS = 16;

    @Test
    void everyAnswerUnderLoadEqualsTheSingleThreadedOne() throws InterruptedException {
        double seconds = Double.parseDouble(System.getProperty("kelvora.stress.seconds", "5"));
        long maxCalls = Long.parseLong(System.getProperty("kelvora.stress.calls", "100000000"));
        List<MachineCalls.Call> calls = MachineCalls.of(Vocabulary.load());

        // Settings are set to the values they hold: after one round the
        // machine is at a fixed point, and two more rounds must agree.
        for (MachineCalls.Call c : calls) {
            c.run().get();
        }
        List<String> reference = new ArrayList<>();
        for (MachineCalls.Call c : calls) {
            reference.add(c.run().get());
        }
        for (int i = 0; i < calls.size(); i++) {
            assertEquals(reference.get(i), calls.get(i).run().get(), calls.get(i).name() + " is not repeatable");
        }

        AtomicLong made = new AtomicLong();
        AtomicLong wrong = new AtomicLong();
        ConcurrentLinkedQueue<String> mismatches = new ConcurrentLinkedQueue<>();
        ConcurrentLinkedQueue<Throwable> failures = new ConcurrentLinkedQueue<>();
        long[] perThread = new long[THREADS];
        CountDownLatch start = new CountDownLatch(1);
        long deadline = System.nanoTime() + (long) (seconds * 1e9);
        List<Thread> threads = new ArrayList<>();
        for (int k = 0; k < THREADS; k++) {
            final int id = k;
            Thread t = new Thread(() -> {
                List<Integer> order = new ArrayList<>();
                for (int i = 0; i < calls.size(); i++) {
                    order.add(i);
                }
                Random random = new Random(id);
                try {
                    start.await();
                    for (int round = 0;; round++) {
                        Collections.shuffle(order, random);
                        // The calls that wait (100 ms per progress key) join
                        // one round in twenty, on each thread at another time.
                        boolean slowToo = round % 20 == id % 20;
                        for (int i : order) {
                            if (calls.get(i).slow() && !slowToo) {
                                continue;
                            }
                            if (System.nanoTime() >= deadline || made.incrementAndGet() > maxCalls) {
                                return;
                            }
                            String got = calls.get(i).run().get();
                            perThread[id]++;
                            if (!got.equals(reference.get(i))) {
                                wrong.incrementAndGet();
                                if (mismatches.size() < 10) {
                                    mismatches.add(calls.get(i).name() + ": " + got + " instead of " + reference.get(i));
                                }
                            }
                        }
                    }
                } catch (Throwable e) {
                    failures.add(e);
                }
            }, "stress-" + k);
            threads.add(t);
            t.start();
        }
        long began = System.nanoTime();
        start.countDown();
        for (Thread t : threads) {
            t.join();
        }
        double took = (System.nanoTime() - began) / 1e9;
        long total = 0;
        long fewest = Long.MAX_VALUE;
        for (long n : perThread) {
            total += n;
            fewest = Math.min(fewest, n);
        }
        System.out.printf("stress: %d threads, %d distinct calls, %d calls in %.1f s (%.0f/s, fewest on one thread %d),"
                + " %d wrong answers%n", THREADS, calls.size(), total, took, total / took, fewest, wrong.get());

        assertTrue(failures.isEmpty(), () -> "a thread failed: " + failures.peek());
        assertEquals(0, wrong.get(), () -> "answers changed under load: " + String.join("\n", mismatches));
        assertTrue(fewest > 0, "every thread made calls");
    }
}
