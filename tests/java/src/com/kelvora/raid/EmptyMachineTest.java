package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Test;

/** A machine without controllers: machines/empty.json. */
@Machine("empty.json")
class EmptyMachineTest {
    @Test
    void discoveryFindsNothingAndSucceeds() {
        List<String> subsystems = new ArrayList<>();
        assertEquals(0, Host.apiDiscover(subsystems));
        assertTrue(subsystems.isEmpty(), subsystems::toString);
    }
}
