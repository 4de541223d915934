package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.util.List;
import java.util.Map;

import org.junit.jupiter.api.Test;

/**
 * The health model reads each controller through its whole tree: the
 * library calls of one tree read and one event log read, and so no object
 * read twice, however many drives the controller holds; what the tree could
 * not read is still reported, by part, as the reads part by part report it.
 */
class HealthReadCallsTest {
    @Test
    void aControllerIsReadAsOneTreeAndItsEventLog() {
        try (RaidSystem raid = RaidSystem.open()) {
            List<RaidController> controllers = raid.controllers();
            assertFalse(controllers.isEmpty());
            for (RaidController c : controllers) {
                Map<String, Long> once = LibraryCalls.of(() -> {
                    try {
                        c.tree();
                    } catch (RaidException unreadableController) {
                        // read part by part instead, below as well
                    }
                    try {
                        c.events();
                    } catch (RaidException unreadableLog) {
                        // reported as a failure of the reading
                    }
                });
                ControllerReading[] reading = new ControllerReading[1];
                Map<String, Long> made = LibraryCalls.of(() -> reading[0] = ControllerReading.read(c));
                ControllerReading partByPart = ControllerReading.readPartByPart(c);
                if (reading[0].info().isPresent()) {
                    assertEquals(once, made, c + ": the health read's library calls");
                }
                assertEquals(partByPart, reading[0], c + ": read through the tree as part by part");
            }
        }
    }

    /** The 256-drive controller: each drive's records read once, the drive list once. */
    @Test
    void theDrivesOfALargeControllerAreEachReadOnce() {
        if (!String.valueOf(System.getenv("VORMEX_MACHINE")).endsWith("drives256.json")) {
            return;
        }
        try (RaidSystem raid = RaidSystem.open()) {
            RaidController c = raid.controllers().get(0);
            Map<String, Long> made = LibraryCalls.of(() -> ControllerReading.read(c));
            assertEquals(256L, made.get("i2_getPhyDrvSettings"));
            assertEquals(256L, made.get("i2_getPhyDrvLocateStatus"));
            assertEquals(1L, made.get("i2_getHBAEvents"));
        }
    }
}
