package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Hashtable;

import org.junit.jupiter.api.Test;

/**
 * A bridge that is not where the JVM is told to look (the JVM runs with
 * com.kelvora.raid.library.path naming an empty folder): the classes stay
 * usable, and every call fails with UnsatisfiedLinkError, never with
 * NoClassDefFoundError, however often it is tried.
 */
class LoadFailureTest {
    @Test
    void everyCallRaisesUnsatisfiedLinkError() {
        String folder = System.getProperty(Host.LIBRARY_PATH_PROPERTY);
        UnsatisfiedLinkError first = assertThrows(UnsatisfiedLinkError.class, Host::requireBridge);
        assertTrue(first.getMessage().startsWith("cannot load the RAID bridge libraidbridge.so from "
                + new java.io.File(folder).getAbsolutePath() + " (com.kelvora.raid.library.path)"), first::getMessage);
        for (int attempt = 0; attempt < 2; attempt++) {
            assertEquals(first.getMessage(), assertThrows(UnsatisfiedLinkError.class, Host::requireBridge).getMessage());
            assertThrows(UnsatisfiedLinkError.class, Host::apiInitiate);
            assertThrows(UnsatisfiedLinkError.class, () -> Host.apiDiscover(new ArrayList<>()));
            assertThrows(UnsatisfiedLinkError.class,
                    () -> Battery.apiGetAttribute(null, "0", new Hashtable<>()));
            assertThrows(UnsatisfiedLinkError.class, () -> Controller.getEvents(null, "0"));
        }
    }
}
