package com.kelvora.raid;

import java.lang.annotation.ElementType;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.annotation.Target;

import org.junit.jupiter.api.extension.ExtendWith;

/**
 * The simulated machine a test class is written against: a file in
 * tests/java/machines/, or "" for the library's built-in machine.
 *
 * <p>The replacement library reads the machine when the session opens, from
 * the file named by VORMEX_MACHINE, so the test run must be started with that
 * variable set (tests/java/CMakeLists.txt does this per CTest entry). The
 * class fails at once when it is run on another machine.
 */
@Target(ElementType.TYPE)
@Retention(RetentionPolicy.RUNTIME)
@ExtendWith(MachineSession.class)
public @interface Machine {
    /** File name under tests/java/machines/, or "" for the built-in machine. */
    String value();

    /** Whether the class needs an open library session (opened once per JVM). */
    boolean session() default true;
}
