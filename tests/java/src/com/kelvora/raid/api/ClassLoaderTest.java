package com.kelvora.raid.api;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The typed API loaded by two more class loaders beside this test's own, as
 * a server loads a redeployed application: each loads the bridge, opens a
 * session and reads the machine; one session closing leaves the others
 * working, until the last one of the JVM closes.
 */
class ClassLoaderTest {
    /** A session opened through another loader's classes, used by reflection. */
    record Foreign(Object system, Method controllersMethod, Method closeMethod) {
        static Foreign open(ClassLoader loader) throws Exception {
            Class<?> c = Class.forName("com.kelvora.raid.api.RaidSystem", true, loader);
            return new Foreign(c.getMethod("open").invoke(null), c.getMethod("controllers"), c.getMethod("close"));
        }

        int controllerCount() throws Exception {
            return ((List<?>) controllersMethod.invoke(system)).size();
        }

        void close() throws Exception {
            closeMethod.invoke(system);
        }
    }

    @Test
    void twoMoreClassLoadersLoadTheBridgeAndShareTheSession() throws Exception {
        URL jar = RaidSystem.class.getProtectionDomain().getCodeSource().getLocation();
        try (URLClassLoader first = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader());
                URLClassLoader second = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader())) {
            RaidSystem own = RaidSystem.open();
            int controllers = own.controllers().size();
            Foreign a = Foreign.open(first);
            Foreign b = Foreign.open(second);
            assertNotEquals(a.system().getClass(), b.system().getClass(), "classes of two loaders");
            assertEquals(controllers, a.controllerCount());
            assertEquals(controllers, b.controllerCount());
            own.close();
            a.close();
            assertEquals(controllers, b.controllerCount(), "the library stays open while a session is");
            b.close();
            try (RaidSystem again = RaidSystem.open()) {
                assertEquals(controllers, again.controllers().size());
            }
        }
    }
}
