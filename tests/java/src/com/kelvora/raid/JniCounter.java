package com.kelvora.raid;

/**
 * The per-thread counts of the JVMTI agent tests/robustness/jni_counter.cpp,
 * which wraps the JNI functions that hand out local references and string
 * characters. The JVM must run with {@code -agentpath:} that library, named
 * again by the system property {@code kelvora.jniCounter}.
 */
final class JniCounter {
    static {
        System.load(System.getProperty("kelvora.jniCounter"));
    }

    private JniCounter() {
    }

    /** Whether the agent replaced the JNI functions. */
    static native boolean installed();

    /** Starts counting on this thread. */
    static native void begin();

    /**
     * Since {@link #begin()} on this thread: local references left, most
     * local references live at once, string characters not released; then the
     * string characters outstanding in the whole process.
     */
    static native void end(long[] counts);
}
