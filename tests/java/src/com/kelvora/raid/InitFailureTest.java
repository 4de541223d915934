package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

/** A library that cannot start: machines/malformed.json is not valid JSON. */
@Machine(value = "malformed.json", session = false)
class InitFailureTest {
    @Test
    void initiateReportsInitialisationFailure() {
        assertEquals(ResultCode.INITIALISATION_FAILED, Host.apiInitiate());
    }
}
