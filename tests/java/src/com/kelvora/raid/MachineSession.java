package com.kelvora.raid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.fail;

import java.nio.file.Path;

import org.junit.jupiter.api.extension.BeforeAllCallback;
import org.junit.jupiter.api.extension.ExtensionContext;
import org.junit.jupiter.api.extension.ExtensionContext.Namespace;

/**
 * Checks that the run uses the machine a class asks for, and opens the library
 * session once for the whole JVM; it is closed, and its status checked, when
 * the run ends.
 */
public final class MachineSession implements BeforeAllCallback {
    private static final Namespace NAMESPACE = Namespace.create(MachineSession.class);

    @Override
    public void beforeAll(ExtensionContext context) {
        Machine machine = context.getRequiredTestClass().getAnnotation(Machine.class);
        String actual = System.getenv("VORMEX_MACHINE");
        if (machine.value().isEmpty()) {
            if (actual != null && !actual.isEmpty()) {
                fail("written for the built-in machine, but VORMEX_MACHINE=" + actual);
            }
        } else if (actual == null || !Path.of(actual).getFileName().toString().equals(machine.value())) {
            fail("written for machines/" + machine.value() + ", but VORMEX_MACHINE="
                    + (actual == null ? "(unset)" : actual));
        }
        if (machine.session()) {
            context.getRoot().getStore(NAMESPACE).getOrComputeIfAbsent(OpenSession.class,
                    key -> new OpenSession(), OpenSession.class);
        }
    }

    /** The library session, closed by JUnit when the root context closes. */
    private static final class OpenSession implements ExtensionContext.Store.CloseableResource {
        OpenSession() {
            assertEquals(0, Host.apiInitiate(), "Host.apiInitiate");
        }

        @Override
        public void close() {
            assertEquals(0, Host.apiFinalize(), "Host.apiFinalize");
        }
    }
}
