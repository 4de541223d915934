package com.kelvora.raidctl;

import java.io.IOException;
import java.io.PrintWriter;
import java.io.Writer;
import java.net.URISyntaxException;
import java.nio.file.Path;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

import com.kelvora.raid.api.RaidSystem;

/**
 * The run a class-data archive of the console is made of (the JVM started
 * with {@code -XX:ArchiveClassesAtExit}): it loads what the console's runs
 * load, so that every run, not only one command, finds its classes mapped
 * from the archive. It loads every class of the console's and the peer
 * classes' jars (loaded, not initialised: no class's own code runs, the
 * bridge is not loaded), builds the whole command model and prints the help
 * into nothing; given {@code --machine} it also runs the read commands
 * ({@code show}, {@code status}, {@code --version}, with and without
 * {@code --json}) against the machine, their output thrown away, which is
 * only meant for the build tree's simulated machine: an installed console
 * makes its archive without touching a controller.
 */
public final class Warmup {
    private Warmup() {
    }

    public static void main(String[] args) {
        loadAll(Warmup.class);
        loadAll(RaidSystem.class);
        PrintWriter nowhere = new PrintWriter(Writer.nullWriter());
        Main.commandLine().usage(nowhere);
        Main.run(new String[] {"--help"}, nowhere, nowhere);
        Main.run(new String[] {"status", "--help"}, nowhere, nowhere);
        if (List.of(args).contains("--machine")) {
            for (String run : List.of("show", "status", "--version", "show --json", "status --json",
                    "status --separator=,", "controller")) {
                try {
                    Main.run(run.split(" "), nowhere, nowhere);
                } catch (RuntimeException | LinkageError failed) {
                    // what that run loaded until then is in the archive all the same
                }
            }
        }
    }

    /** Loads every class of the jar {@code of} came from, none initialised; a class that cannot be is left. */
    private static void loadAll(Class<?> of) {
        ClassLoader loader = of.getClassLoader();
        try (JarFile jar = new JarFile(Path.of(of.getProtectionDomain().getCodeSource().getLocation().toURI())
                .toFile())) {
            for (Enumeration<JarEntry> entries = jar.entries(); entries.hasMoreElements();) {
                String name = entries.nextElement().getName();
                if (name.endsWith(".class") && !name.endsWith("module-info.class")) {
                    try {
                        Class.forName(name.substring(0, name.length() - 6).replace('/', '.'), false, loader);
                    } catch (ClassNotFoundException | LinkageError unloadable) {
                        // not in the archive then; the run loads it as usual
                    }
                }
            }
        } catch (IOException | URISyntaxException | SecurityException | NullPointerException notAJar) {
            // run from class folders: nothing to list, the runs above load what they use
        }
    }
}
