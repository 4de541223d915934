package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;

/**
 * Typed reads from many threads at once answer what one thread reads alone
 * (the built-in machine's clock stands still, so every read of an object is
 * equal to every other).
 */
class TypedConcurrencyTest {
    @Test
    void readsFromSixteenThreadsEqualTheReadsOfOne() throws Exception {
        try (RaidSystem raid = RaidSystem.open()) {
            List<Supplier<Object>> reads = new ArrayList<>();
            for (RaidController c : raid.controllers()) {
                reads.add(c::info);
                reads.add(c::batteryInfo);
                reads.add(c::events);
                reads.add(c::enclosures);
                for (RaidLogicalDrive d : c.logicalDrives()) {
                    reads.add(d::info);
                }
                for (RaidPhysicalDrive d : c.physicalDrives()) {
                    reads.add(d::info);
                }
            }
            List<Object> expected = new ArrayList<>();
            reads.forEach(r -> expected.add(r.get()));

            ExecutorService pool = Executors.newFixedThreadPool(16);
            try {
                List<Future<Integer>> done = new ArrayList<>();
                for (int t = 0; t < 16; t++) {
                    int offset = t;
                    done.add(pool.submit(() -> {
                        int n = 0;
                        for (int round = 0; round < 40; round++) {
                            for (int i = 0; i < reads.size(); i++) {
                                int k = (i + offset + round) % reads.size();
                                assertEquals(expected.get(k), reads.get(k).get());
                                n++;
                            }
                        }
                        return n;
                    }));
                }
                for (Future<Integer> f : done) {
                    assertEquals(40 * reads.size(), f.get());
                }
            } finally {
                pool.shutdownNow();
            }
        }
    }
}
