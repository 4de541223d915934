package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/** Handles as keys, and a session closed while its calls are in flight (the only session of this JVM then). */
class SessionTest {
    /**
     * The controllers come from one pass over the machine, grouped by
     * subsystem as listing the subsystems and then each one's controllers
     * groups them.
     */
    @Test
    void controllersComeSubsystemBySubsystemAsEachSubsystemListsThem() {
        try (RaidSystem raid = RaidSystem.open()) {
            List<String> twoLevels = new ArrayList<>();
            for (RaidSubsystem s : raid.subsystems()) {
                for (RaidController c : s.controllers()) {
                    twoLevels.add(Integer.toUnsignedString(c.subsystem().number()) + "/" + c.index());
                }
            }
            List<String> onePass = raid.controllers().stream()
                    .map(c -> Integer.toUnsignedString(c.subsystem().number()) + "/" + c.index()).toList();
            assertEquals(List.of("33536/0", "33536/1", "13589/2"), onePass);
            assertEquals(twoLevels, onePass);
            assertEquals(raid.controllers().get(0).subsystem().number(), raid.controllers().get(1).subsystem().number());
        }
    }

    @Test
    void handlesAreEqualByWhatTheyAddress() {
        try (RaidSystem a = RaidSystem.open(); RaidSystem b = RaidSystem.open()) {
            RaidController c = a.controllers().get(0);
            assertEquals(c, a.controllers().get(0));
            assertEquals(c, b.controllers().get(0), "another session's handle of the controller");
            assertNotEquals(c, a.controllers().get(1));
            Map<Object, String> seen = new HashMap<>();
            seen.put(c, "controller");
            seen.put(c.logicalDrive(1), "logical drive");
            seen.put(c.physicalDrive(1), "physical drive");
            seen.put(a.controllers().get(1).physicalDrive(1), "physical drive of controller 1");
            assertEquals(4, seen.size(), "a logical and a physical drive of one number are two objects");
            assertEquals("controller", seen.get(b.controllers().get(0)));
            assertEquals("logical drive", seen.get(b.controllers().get(0).logicalDrives().get(1)));
            assertEquals("physical drive", seen.get(b.controllers().get(0).physicalDrive(1)));
            assertEquals("physical drive of controller 1", seen.get(b.controllers().get(1).physicalDrive(1)));
        }
    }

    /**
     * Threads read until the session closes under them: each read finishes
     * with its answer or is refused with IllegalStateException before it
     * reaches the library, never fails inside it (a library finalised under
     * a read answers "no session").
     */
    @Test
    void closeWaitsForTheCallsInFlight() throws Exception {
        RaidSystem raid = RaidSystem.open();
        RaidController c = raid.controllers().get(0);
        RaidLogicalDrive d = c.logicalDrives().get(0);
        ExecutorService pool = Executors.newFixedThreadPool(8);
        CountDownLatch reading = new CountDownLatch(8);
        try {
            List<Future<String>> done = new ArrayList<>();
            for (int t = 0; t < 8; t++) {
                int kind = t;
                done.add(pool.submit(() -> {
                    int reads = 0;
                    try {
                        while (true) {
                            switch (kind % 4) {
                                case 0 -> c.info();
                                case 1 -> d.info();
                                case 2 -> c.physicalDrives().get(0).info();
                                default -> d.settings().withReadAhead(true).apply();
                            }
                            if (++reads == 20) {
                                reading.countDown();
                            }
                        }
                    } catch (IllegalStateException e) {
                        return reads >= 20 ? "refused after reads" : "refused at once";
                    } catch (RuntimeException e) {
                        return e.toString();
                    }
                }));
            }
            reading.await();
            raid.close();
            for (Future<String> f : done) {
                assertEquals("refused after reads", f.get());
            }
        } finally {
            pool.shutdownNow();
            raid.close();
        }
        try (RaidSystem again = RaidSystem.open()) {
            assertTrue(again.controllers().get(0).info().rates().rebuildRate() >= 0, "the library opens again");
        }
    }
}
