package com.kelvora.raid;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.util.Collection;
import java.util.jar.Attributes;
import java.util.jar.Manifest;

/**
 * The machine as a whole: the library session and the list of RAID subsystems.
 *
 * <p>Loading this class loads the native bridge {@code libraidbridge.so}
 * ({@code raidbridge.dll} on Windows) with
 * {@code System.loadLibrary("raidbridge")}, that is from
 * {@code java.library.path}; the other peer classes trigger that load
 * through {@link #load()}. When the system property
 * {@value #LIBRARY_PATH_PROPERTY} names a folder, the bridge (and on Windows
 * the RAID library {@code vormex.dll} before it) is loaded from that folder
 * instead. When neither holds the bridge, a jar that carries the natives
 * ({@code kelvora-raid-VERSION-natives.jar}, for users outside Debian: the
 * bridge and the RAID library for 64-bit and 32-bit Linux and 32-bit Windows
 * under {@code META-INF/natives/}) copies those of this platform into a new
 * private temporary folder and loads them from there.
 * Every method answers a result code, 0 for success;
 * {@link ResultCode} spells them out.
 *
 * <p>A JVM binds a native library to the class loader that loaded it. When
 * these classes are loaded again by another class loader (a server that
 * redeploys an application, or runs two that each carry the jar), the
 * bridge is loaded for it from a copy made under a unique name in a new
 * private temporary folder, so that every loader has the natives; the RAID
 * library the bridge needs is loaded once and shared. The typed API's
 * session count and change locks are kept for the whole JVM.
 *
 * <p>Why a load failed is also logged, at level {@code DEBUG}, to the
 * {@link System.Logger} named {@code com.kelvora.raid}.
 *
 * <p>A bridge that cannot be loaded does not make the classes unusable:
 * each native method then raises {@link UnsatisfiedLinkError}, and
 * {@link #requireBridge()} raises one that says what was looked for and
 * where. A bridge of another release than this jar's is refused the same
 * way by {@link #requireBridge()} (and so by the typed API's
 * {@code RaidSystem.open()}): the jar and the bridge must be of one version.
 */
public final class Host {
    /** System property naming the folder to load the bridge from, in place of {@code java.library.path}. */
    public static final String LIBRARY_PATH_PROPERTY = "com.kelvora.raid.library.path";

    /** The JVM's error from loading the bridge, or null when it loaded. */
    private static Throwable loadError;

    /** Why the bridge could not be loaded, or null when it was. */
    private static final String LOAD_FAILURE = loadBridge();

    private Host() {
    }

    private static String loadBridge() {
        boolean windows = System.getProperty("os.name", "").startsWith("Windows");
        String folder = System.getProperty(LIBRARY_PATH_PROPERTY);
        String bridge = System.mapLibraryName("raidbridge");
        try {
            if (folder == null || folder.isEmpty()) {
                // Windows resolves the bridge's import of vormex.dll by name,
                // from the program's directory and PATH but not from the
                // bridge's own directory; loaded first from
                // java.library.path, it is found there.
                if (windows) {
                    loadShared(() -> System.loadLibrary("vormex"));
                }
                try {
                    System.loadLibrary("raidbridge");
                } catch (UnsatisfiedLinkError e) {
                    File found = onLibraryPath(bridge);
                    if (found == null && !loadedElsewhere(e) && fromJar(windows, e)) {
                        return versionMismatch(folder, bridge);
                    }
                    if (!loadedElsewhere(e) || found == null) {
                        throw e;
                    }
                    loadCopy(found, e);
                }
            } else {
                File dir = new File(folder).getAbsoluteFile();
                if (windows) {
                    loadShared(() -> System.load(new File(dir, System.mapLibraryName("vormex")).getPath()));
                }
                File file = new File(dir, bridge);
                try {
                    System.load(file.getPath());
                } catch (UnsatisfiedLinkError e) {
                    if (!loadedElsewhere(e)) {
                        throw e;
                    }
                    loadCopy(file, e);
                }
            }
            return versionMismatch(folder, bridge);
        } catch (UnsatisfiedLinkError | SecurityException e) {
            loadError = e;
            String where = folder == null || folder.isEmpty()
                    ? "java.library.path (" + System.getProperty("java.library.path", "") + ")"
                    : new File(folder).getAbsolutePath() + " (" + LIBRARY_PATH_PROPERTY + ")";
            // The JVM's message for a library not on java.library.path repeats the path: keep its start.
            String why = e.getMessage() == null ? "" : ": " + e.getMessage();
            int repeated = why.indexOf(" in java.library.path");
            if (repeated >= 0) {
                why = why.substring(0, repeated);
            }
            if (folder != null && !folder.isEmpty() && !new File(folder, bridge).exists()) {
                // The JVM says no more than that it cannot load it.
                why = ": there is no file " + new File(folder, bridge).getAbsolutePath();
            }
            String failure = "cannot load the RAID bridge " + bridge + " from " + where + why + "; "
                    + advice(why, windows);
            System.getLogger("com.kelvora.raid").log(System.Logger.Level.DEBUG, failure, e);
            return failure;
        }
    }

    /**
     * Whether the JVM refused a library because another class loader loaded
     * it: a JVM binds a library file to one loader. A web or application
     * server that loads these classes again for a redeployed application
     * meets this.
     */
    private static boolean loadedElsewhere(UnsatisfiedLinkError e) {
        return e.getMessage() != null && e.getMessage().contains("already loaded in another classloader");
    }

    /**
     * Loads a library that the bridge imports by name: when another class
     * loader loaded it already, the process has it and the bridge's import
     * finds it, so that refusal is no failure.
     */
    private static void loadShared(Runnable load) {
        try {
            load.run();
        } catch (UnsatisfiedLinkError e) {
            if (!loadedElsewhere(e)) {
                throw e;
            }
        }
    }

    /** Where a jar that carries the natives keeps them, one folder per platform. */
    static final String NATIVES = "META-INF/natives/";

    /**
     * The folder under {@value #NATIVES} that holds the natives for a JVM of
     * this operating system and architecture, or null when the bridge is not
     * built for it: 64-bit and 32-bit Linux on x86, and 32-bit Windows (the
     * RAID library there is 32-bit only, so a 64-bit Windows JVM cannot load
     * it).
     */
    static String platform(String osName, String osArch) {
        String arch = osArch.toLowerCase(java.util.Locale.ROOT);
        boolean x86 = arch.equals("x86") || arch.equals("i386") || arch.equals("i486") || arch.equals("i586")
                || arch.equals("i686");
        boolean x64 = arch.equals("amd64") || arch.equals("x86_64");
        if (osName.startsWith("Windows")) {
            return x86 ? "windows-x86" : null;
        }
        if (osName.equals("Linux")) {
            return x64 ? "linux-x86-64" : x86 ? "linux-x86" : null;
        }
        return null;
    }

    /**
     * Loads the natives a jar carries for this platform (a jar made for users
     * outside Debian holds them under {@value #NATIVES}), when neither a named
     * folder nor java.library.path has the bridge. They are copied into a
     * folder of their own that only this user may enter, made afresh with a
     * unique name, and loaded from there; on Linux the copies and their folder
     * are removed once loaded (the process keeps the mapping; a RAID library
     * a class loader loaded before is found by its name and shared), on
     * Windows when the JVM exits, if it can.
     *
     * @return false when this jar carries no natives for this platform, so that
     *         the JVM's own refusal stands
     */
    private static boolean fromJar(boolean windows, UnsatisfiedLinkError refused) {
        String platform = platform(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
        if (platform == null) {
            return false;
        }
        String bridge = System.mapLibraryName("raidbridge");
        String library = System.mapLibraryName("vormex");
        String base = "/" + NATIVES + platform + "/";
        if (Host.class.getResource(base + bridge) == null || Host.class.getResource(base + library) == null) {
            return false;
        }
        java.nio.file.Path dir = null;
        java.util.List<java.nio.file.Path> made = new java.util.ArrayList<>();
        try {
            dir = java.nio.file.Files.createTempDirectory("raidbridge-");
            for (String name : new String[] {library, bridge}) {
                java.nio.file.Path copy = dir.resolve(name);
                try (InputStream in = Host.class.getResourceAsStream(base + name)) {
                    if (in == null) {
                        throw new IOException("the jar's " + base + name + " cannot be read");
                    }
                    // Named before it is made, so that a copy cut short is removed
                    // too; Files.copy makes the file anew and refuses one that
                    // exists (none can in a folder just made).
                    made.add(copy);
                    java.nio.file.Files.copy(in, copy);
                }
            }
            if (windows) {
                // Windows resolves the bridge's import of the library by name,
                // not from the bridge's folder: loaded first, it is found.
                loadShared(() -> System.load(made.get(0).toString()));
            }
            System.load(made.get(1).toString());
            return true;
        } catch (IOException | UnsupportedOperationException | SecurityException e) {
            UnsatisfiedLinkError failed = new UnsatisfiedLinkError(refused.getMessage()
                    + "; the jar's natives for " + platform + " could not be copied out (" + e + ")");
            failed.initCause(e);
            throw failed;
        } finally {
            removeCopies(made, dir);
        }
    }

    /**
     * Removes copies of libraries loaded from {@code dir} and the folder:
     * at once where the system lets a loaded library go (the process keeps
     * its mapping), else when the JVM exits, if it can then. The folder goes
     * after its files: removed last, and registered first with deleteOnExit,
     * which works through its list backwards.
     */
    private static void removeCopies(java.util.List<java.nio.file.Path> files, java.nio.file.Path dir) {
        boolean windows = System.getProperty("os.name", "").startsWith("Windows");
        if (windows) {
            if (dir != null) {
                dir.toFile().deleteOnExit();
            }
            files.forEach(p -> p.toFile().deleteOnExit());
            return;
        }
        java.util.List<java.nio.file.Path> all = new java.util.ArrayList<>(files);
        if (dir != null) {
            all.add(dir);
        }
        for (java.nio.file.Path p : all) {
            try {
                java.nio.file.Files.deleteIfExists(p);
            } catch (IOException ignored) {
                p.toFile().deleteOnExit();
            }
        }
    }

    /** The bridge's file on java.library.path, or null. */
    private static File onLibraryPath(String bridge) {
        for (String dir : System.getProperty("java.library.path", "").split(File.pathSeparator)) {
            File f = new File(dir.isEmpty() ? "." : dir, bridge);
            if (f.isFile()) {
                return f.getAbsoluteFile();
            }
        }
        return null;
    }

    /**
     * Loads a copy of the bridge for this class loader, as the JVM refused
     * the file itself (another loader has it): the copy goes into a folder
     * of its own that only this user may enter, made afresh with a unique
     * name, and is loaded from there. The RAID library it needs is already
     * in the process and is shared. On Linux the copy and its folder are
     * removed once loaded (the process keeps the mapping); on Windows a
     * loaded library cannot be removed, and they are removed when the JVM
     * exits, if it can.
     */
    private static void loadCopy(File bridge, UnsatisfiedLinkError refused) {
        java.nio.file.Path dir = null;
        java.nio.file.Path copy = null;
        try {
            dir = java.nio.file.Files.createTempDirectory("raidbridge-");
            copy = dir.resolve(bridge.getName());
            java.nio.file.Files.copy(bridge.toPath(), copy);
            System.load(copy.toString());
        } catch (java.io.IOException | UnsupportedOperationException e) {
            UnsatisfiedLinkError failed = new UnsatisfiedLinkError(refused.getMessage()
                    + "; a copy for this class loader could not be made (" + e + "): load these classes in one"
                    + " class loader shared by the applications (a server's common or shared library folder)");
            failed.initCause(e);
            throw failed;
        } finally {
            removeCopies(copy == null ? java.util.List.of() : java.util.List.of(copy), dir);
        }
    }

    /**
     * Null when the loaded bridge is of these classes' own version (or the
     * classes carry none, outside a jar), else why it cannot be used: the
     * typed reads decode records at offsets fixed when both were built, so a
     * jar and a bridge of different releases must not be mixed.
     */
    private static String versionMismatch(String folder, String bridge) {
        String mine = version();
        String theirs;
        try {
            theirs = bridgeVersion();
        } catch (UnsatisfiedLinkError e) {
            theirs = "older than 1.0.0 (it has no version)";
        }
        if (mine == null || mine.equals(theirs)) {
            return null;
        }
        String where = folder == null || folder.isEmpty() ? "java.library.path"
                : new File(folder).getAbsolutePath() + " (" + LIBRARY_PATH_PROPERTY + ")";
        return "the RAID bridge " + bridge + " loaded from " + where + " is version " + theirs
                + ", but these classes (kelvora-raid.jar) are version " + mine
                + ": install the jar and the bridge of one release";
    }

    /** What to do about a load that failed with the JVM's message {@code why}. */
    private static String advice(String why, boolean windows) {
        String library = System.mapLibraryName("vormex");
        String lower = why.toLowerCase(java.util.Locale.ROOT);
        if (lower.contains("wrong elf class") || lower.contains("can't load ia 32") || lower.contains("can't load amd 64")
                || lower.contains("wrong machine")) {
            return "the bridge was built for another architecture than this JVM (" + System.getProperty("os.arch")
                    + ", " + System.getProperty("sun.arch.data.model", "?") + "-bit): install the bridge built for it";
        }
        if (why.contains(library) || why.contains("vormex")) {
            return "the bridge needs the RAID library " + library + (windows
                    ? ", loaded from the same folder first" : " beside it or on the loader's path");
        }
        return "name its folder with -D" + LIBRARY_PATH_PROPERTY + "=FOLDER";
    }

    /** Makes sure the native bridge is loaded; the class initialiser does the work. */
    static void load() {
    }

    /**
     * Raises an {@link UnsatisfiedLinkError} when the bridge could not be
     * loaded, with the same message on every call, naming the library, where
     * it was looked for, why it did not load and what to do, and with the
     * JVM's own error as its cause; does nothing when it was loaded.
     *
     * @throws UnsatisfiedLinkError when the bridge is not loaded
     */
    public static void requireBridge() {
        if (LOAD_FAILURE != null) {
            UnsatisfiedLinkError e = new UnsatisfiedLinkError(LOAD_FAILURE);
            e.initCause(loadError);
            throw e;
        }
    }

    /**
     * The version of the loaded bridge, the project's "MAJOR.MINOR.PATCH";
     * it matches {@link #version()} when the jar and the bridge were built
     * together.
     *
     * @return the bridge's version
     */
    public static native String bridgeVersion();

    /**
     * Whether the machine is simulated: the version of the replacement RAID
     * library when that is the library loaded and it simulates its own
     * machine; null when the maker's library answers (loaded as the RAID
     * library, or reached through the replacement forwarding every call to
     * it). The simulated machine has no real controllers: nothing done to it
     * reaches a disk.
     *
     * @return the simulating library's version, or null for real controllers
     */
    public static native String simulatorVersion();

    /**
     * The version of these classes, from the jar's manifest
     * ({@code Implementation-Version}).
     *
     * @return the version, or null when the classes were not loaded from the jar
     */
    public static String version() {
        String version = Host.class.getPackage().getImplementationVersion();
        return version != null ? version : moduleVersion();
    }

    /**
     * The packages of a named module carry no versions (the JVM reads them
     * from the manifest only for jars on the class path): on the module path
     * the version is read from the module's own manifest.
     */
    private static String moduleVersion() {
        Module module = Host.class.getModule();
        if (!module.isNamed()) {
            return null;
        }
        try (InputStream in = module.getResourceAsStream("META-INF/MANIFEST.MF")) {
            return in == null ? null
                    : new Manifest(in).getMainAttributes().getValue(Attributes.Name.IMPLEMENTATION_VERSION);
        } catch (IOException unreadable) {
            return null;
        }
    }

    /**
     * Opens the library session. Call once before any other peer method.
     *
     * @return 0 when the session is open, 1 when the library failed to initialise
     */
    public static native int apiInitiate();

    /**
     * Closes the library session opened by {@link #apiInitiate()}.
     *
     * @return the library's status, 0 for success
     */
    public static native int apiFinalize();

    /**
     * Lists the RAID subsystems: the controllers are grouped by subsystem
     * number and each number is added once, as decimal text (e.g. "33536").
     *
     * @param subsystems receives the subsystem numbers
     * @return 0 on success, 2 when the controllers could not be enumerated,
     *         otherwise the library's status
     */
    public static native int apiDiscover(Collection<String> subsystems);
}
