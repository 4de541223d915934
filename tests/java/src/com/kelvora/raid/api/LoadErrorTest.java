package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.List;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A bridge that does not load: RaidSystem.open() and checkAvailability()
 * say what was looked for, where and why. Each case loads the typed API in
 * a class loader of its own, with the bridge's folder named for it.
 */
class LoadErrorTest {
    /** A folder the case fills, and the words the error must carry beside the folder. */
    record Case(String name, String file, List<String> words) {
        @Override
        public String toString() {
            return name;
        }
    }

    /** The ELF class this JVM does not load: a 32-bit JVM's other is 64-bit. */
    static final int OTHER_CLASS = "32".equals(System.getProperty("sun.arch.data.model")) ? 64 : 32;

    static List<Case> cases() {
        return List.of(
                new Case("no bridge", null, List.of("there is no file {folder}/libraidbridge.so",
                        "name its folder with -Dcom.kelvora.raid.library.path=FOLDER")),
                new Case("a " + OTHER_CLASS + "-bit bridge", "elf", List.of("libraidbridge.so",
                        "wrong ELF class: ELFCLASS" + OTHER_CLASS,
                        "built for another architecture than this JVM")),
                new Case("no RAID library beside the bridge", "bridge", List.of("libvormex.so",
                        "cannot open shared object file", "needs the RAID library libvormex.so")));
    }

    @ParameterizedTest
    @MethodSource("cases")
    void openSaysWhatWasLookedForWhereAndWhy(Case c, @TempDir Path folder) throws Exception {
        if ("elf".equals(c.file())) {
            // The identification of a little-endian shared object of the
            // other class (x86 or x86-64), and zeros after it.
            byte[] header = new byte[4096];
            byte[] ident = {0x7f, 'E', 'L', 'F', (byte) (OTHER_CLASS == 32 ? 1 : 2), 1, 1};
            System.arraycopy(ident, 0, header, 0, ident.length);
            header[16] = 3; // ET_DYN
            header[18] = (byte) (OTHER_CLASS == 32 ? 3 : 62); // EM_386, EM_X86_64
            Files.write(folder.resolve("libraidbridge.so"), header);
        } else if ("bridge".equals(c.file())) {
            Path built = Path.of(System.getProperty("java.library.path"), "libraidbridge.so");
            Files.copy(built, folder.resolve("libraidbridge.so"), StandardCopyOption.COPY_ATTRIBUTES);
        }
        String was = System.getProperty("com.kelvora.raid.library.path");
        System.setProperty("com.kelvora.raid.library.path", folder.toString());
        URL jar = RaidSystem.class.getProtectionDomain().getCodeSource().getLocation();
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader())) {
            Class<?> system = Class.forName("com.kelvora.raid.api.RaidSystem", true, loader);
            assertFalse((Boolean) system.getMethod("isAvailable").invoke(null));
            UnsatisfiedLinkError check = invoke(system.getMethod("checkAvailability"));
            UnsatisfiedLinkError open = invoke(system.getMethod("open"));
            assertEquals(check.getMessage(), open.getMessage());
            String m = open.getMessage();
            assertTrue(m.startsWith("cannot load the RAID bridge libraidbridge.so from "
                    + folder.toFile().getAbsolutePath() + " (com.kelvora.raid.library.path): "), m);
            for (String word : c.words()) {
                String w = word.replace("{folder}", folder.toFile().getAbsolutePath());
                assertTrue(m.contains(w), () -> "\"" + w + "\" in: " + m);
            }
            assertNotNull(open.getCause(), "the JVM's own error");
        } finally {
            System.setProperty("com.kelvora.raid.library.path", was);
        }
    }

    static UnsatisfiedLinkError invoke(Method m) {
        InvocationTargetException e = assertThrows(InvocationTargetException.class, () -> m.invoke(null));
        assertTrue(e.getCause() instanceof UnsatisfiedLinkError, e.getCause()::toString);
        return (UnsatisfiedLinkError) e.getCause();
    }
}
