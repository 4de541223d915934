package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.File;
import java.util.ArrayList;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.api.Test;

/**
 * A jar that carries the natives: the JVM runs with java.library.path naming
 * a folder without the bridge and no folder property, and the class path
 * holds META-INF/natives/linux-x86-64/ (the build's libraries) as the jar for
 * users outside Debian does; java.io.tmpdir names a folder of this test's own.
 */
class NativesInJarTest {
    @ParameterizedTest(name = "{0} {1} -> {2}")
    @CsvSource(nullValues = "none", value = {
        "Linux, amd64, linux-x86-64",
        "Linux, x86_64, linux-x86-64",
        "Linux, i386, linux-x86",
        "Linux, i686, linux-x86",
        "Linux, x86, linux-x86",
        "Linux, aarch64, none",
        "Linux, arm, none",
        "Windows 10, x86, windows-x86",
        "Windows Server 2019, x86, windows-x86",
        "Windows 10, amd64, none",
        "Mac OS X, x86_64, none",
        "FreeBSD, amd64, none",
    })
    void eachPlatformHasItsFolder(String os, String arch, String folder) {
        assertEquals(folder, Host.platform(os, arch));
    }

    @Test
    void theBridgeLoadsFromTheClassPathAndLeavesNoCopyBehind() {
        Host.requireBridge();
        assertEquals(0, Host.apiInitiate());
        try {
            ArrayList<String> subsystems = new ArrayList<>();
            assertEquals(0, Host.apiDiscover(subsystems));
            assertEquals(2, subsystems.size());
        } finally {
            Host.apiFinalize();
        }
        File tmp = new File(System.getProperty("java.io.tmpdir"));
        assertArrayEquals(new String[0], tmp.list(), "left in " + tmp);
    }
}
