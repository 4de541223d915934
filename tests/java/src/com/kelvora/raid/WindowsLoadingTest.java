package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;

import org.junit.jupiter.api.Test;

/**
 * How {@link Host} loads the natives on Windows, run on this system with
 * os.name a Windows one while Host loads: the RAID library first, then the bridge,
 * since Windows resolves the bridge's import of the library by name and not
 * from the bridge's folder. Each entry is a JVM of its own (a class loads
 * its natives once) and runs one method: the folders are made by the build,
 * one holding the bridge alone, one holding both.
 */
class WindowsLoadingTest {
    private static final String BRIDGE = System.mapLibraryName("raidbridge");
    private static final String LIBRARY = System.mapLibraryName("vormex");

    /** Loads Host's natives, with os.name a Windows one meanwhile (set here, not on the command line, as the JDK reads it too). */
    private static void loadAsOnWindows() {
        String os = System.getProperty("os.name");
        System.setProperty("os.name", "Windows 10");
        try {
            Host.load();
        } finally {
            System.setProperty("os.name", os);
        }
    }

    private static String failure() {
        loadAsOnWindows();
        return assertThrows(UnsatisfiedLinkError.class, Host::requireBridge).getMessage();
    }

    /** The named folder holds the bridge alone: the library is looked for there first, and missed. */
    @Test
    void namedFolderIsSearchedForTheLibraryFirst() {
        File folder = new File(System.getProperty(Host.LIBRARY_PATH_PROPERTY)).getAbsoluteFile();
        String message = failure();
        assertTrue(message.startsWith("cannot load the RAID bridge " + BRIDGE + " from " + folder
                + " (" + Host.LIBRARY_PATH_PROPERTY + ")"), message);
        assertTrue(message.contains(new File(folder, LIBRARY).getPath()), message);
    }

    /** java.library.path holds the bridge alone: System.loadLibrary("vormex") comes first, and fails. */
    @Test
    void libraryPathIsSearchedForTheLibraryFirst() {
        String message = failure();
        assertTrue(message.startsWith("cannot load the RAID bridge " + BRIDGE + " from java.library.path ("
                + System.getProperty("java.library.path") + "): no vormex"), message);
    }

    /** The named folder holds both: they load and the bridge answers. */
    @Test
    void bothLoadFromTheNamedFolder() {
        loadAsOnWindows();
        Host.requireBridge();
        assertEquals(System.getProperty("kelvora.version"), Host.bridgeVersion());
        assertEquals(0, Host.apiInitiate());
        assertEquals(0, Host.apiFinalize());
    }
}
