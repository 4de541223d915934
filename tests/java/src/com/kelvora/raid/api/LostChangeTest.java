package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.function.IntFunction;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;

/**
 * Threads that change different settings of one object at once, each
 * through a session of its own, round after round: every change is found
 * afterwards. Each round writes values the object does not hold yet, so a
 * change another thread's write-back overwrote shows.
 */
class LostChangeTest {
    static final int ROUNDS = 300;

    /** One thread's change: the write of round r, and the value it must leave. */
    record Change(IntFunction<Runnable> write, IntFunction<Object> expected, Supplier<Object> read) {
    }

    /** Runs the changes side by side, each in its own thread, and answers the rounds that lost one. */
    static List<String> lostRounds(List<Change> changes) throws Exception {
        CyclicBarrier start = new CyclicBarrier(changes.size());
        ExecutorService pool = Executors.newFixedThreadPool(changes.size());
        List<String> lost = new ArrayList<>();
        try {
            for (int round = 0; round < ROUNDS; round++) {
                int r = round;
                List<Future<?>> done = new ArrayList<>();
                for (Change c : changes) {
                    Runnable write = c.write().apply(r);
                    done.add(pool.submit(() -> {
                        start.await();
                        write.run();
                        return null;
                    }));
                }
                for (Future<?> f : done) {
                    f.get();
                }
                for (int i = 0; i < changes.size(); i++) {
                    Object want = changes.get(i).expected().apply(r);
                    Object got = changes.get(i).read().get();
                    if (!want.equals(got)) {
                        lost.add("round " + r + ": change " + i + " wanted " + want + ", found " + got);
                    }
                }
            }
        } finally {
            pool.shutdownNow();
        }
        return lost;
    }

    @Test
    void changesOfOneControllerFromTwoSessionsAreAllKept() throws Exception {
        try (RaidSystem a = RaidSystem.open(); RaidSystem b = RaidSystem.open()) {
            RaidController ca = a.controllers().get(0);
            RaidController cb = b.controllers().get(0);
            List<String> lost = lostRounds(List.of(
                    new Change(r -> () -> ca.settings().withRebuildRate(r % 2 == 0 ? 30 : 70).apply(),
                            r -> r % 2 == 0 ? 30 : 70, () -> ca.info().rates().rebuildRate()),
                    new Change(r -> () -> cb.settings().withMediaPatrolRate(r % 2 == 0 ? 40 : 60).apply(),
                            r -> r % 2 == 0 ? 40 : 60, () -> cb.info().rates().mediaPatrolRate()),
                    new Change(r -> () -> ca.settings().withBuzzer(r % 2 == 0).apply(),
                            r -> r % 2 == 0, () -> ca.info().switches().buzzer())));
            assertEquals(List.of(), lost.subList(0, Math.min(5, lost.size())), lost.size() + " of " + ROUNDS
                    + " rounds lost a change");
        }
    }

    @Test
    void changesOfOneLogicalDriveAreAllKept() throws Exception {
        try (RaidSystem a = RaidSystem.open(); RaidSystem b = RaidSystem.open()) {
            RaidLogicalDrive da = a.controllers().get(0).logicalDrives().get(0);
            RaidLogicalDrive db = b.controllers().get(0).logicalDrive(da.number());
            String name = da.info().name();
            try {
                List<String> lost = lostRounds(List.of(
                        new Change(r -> () -> da.settings().withName("Round " + r).apply(),
                                r -> "Round " + r, () -> da.info().name()),
                        new Change(r -> () -> db.settings().withReadAhead(r % 2 == 0).apply(),
                                r -> r % 2 == 0, () -> db.info().readAhead())));
                assertEquals(List.of(), lost.subList(0, Math.min(5, lost.size())), lost.size() + " of " + ROUNDS
                        + " rounds lost a change");
            } finally {
                da.settings().withName(name).apply();
            }
        }
    }

    @Test
    void changesOfOnePhysicalDriveAreAllKept() throws Exception {
        try (RaidSystem a = RaidSystem.open(); RaidSystem b = RaidSystem.open()) {
            RaidPhysicalDrive da = a.controllers().get(0).physicalDrives().get(0);
            RaidPhysicalDrive db = b.controllers().get(0).physicalDrive(da.number());
            List<String> lost = lostRounds(List.of(
                    new Change(r -> () -> da.settings().withWriteCache(r % 2 == 0).apply(),
                            r -> r % 2 == 0 ? 1 : 0, () -> da.info().writeCache().enabledByte()),
                    new Change(r -> () -> db.settings().withSmart(r % 2 != 0).apply(),
                            r -> r % 2 != 0 ? 1 : 0, () -> db.info().smart().enabledByte())));
            assertEquals(List.of(), lost.subList(0, Math.min(5, lost.size())), lost.size() + " of " + ROUNDS
                    + " rounds lost a change");
        }
    }
}
