package com.kelvora.raid;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * Faults of the simulated machine for Java tests: each runs {@code vormexctl}
 * (the path in the system property {@code kelvora.vormexctl}) on the state
 * file the test process shares with it ({@code VORMEX_STATE}), so that the
 * library in this JVM sees the fault at its next call. The commands are those
 * of vormex/README.md ("Faults"); every method fails the test with vormexctl's
 * message when it refuses.
 */
public final class MachineFaults {
    private final String vormexctl;

    public MachineFaults() {
        vormexctl = System.getProperty("kelvora.vormexctl");
        if (vormexctl == null || vormexctl.isEmpty()) {
            throw new IllegalStateException("the system property kelvora.vormexctl names no vormexctl");
        }
        String state = System.getenv("VORMEX_STATE");
        if (state == null || state.isEmpty()) {
            throw new IllegalStateException("faults need a state file shared with this process (VORMEX_STATE)");
        }
    }

    /** Runs any vormexctl command ("pull-drive", "0", "3") and returns its standard output. */
    public String run(Object... words) {
        List<String> command = new ArrayList<>();
        command.add(vormexctl);
        for (Object w : words) {
            command.add(String.valueOf(w));
        }
        try {
            Process p = new ProcessBuilder(command).redirectErrorStream(false).start();
            p.getOutputStream().close();
            byte[] out = p.getInputStream().readAllBytes();
            byte[] err = p.getErrorStream().readAllBytes();
            if (!p.waitFor(60, TimeUnit.SECONDS)) {
                p.destroyForcibly();
                throw new AssertionError(command + " did not end");
            }
            if (p.exitValue() != 0) {
                throw new AssertionError(command + " exited " + p.exitValue() + ": "
                        + new String(err, StandardCharsets.UTF_8).trim());
            }
            return new String(out, StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new AssertionError("cannot run " + command, e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new AssertionError("interrupted running " + command, e);
        }
    }

    /** The fault when the machine's clock has gone {@code seconds} further. */
    public void after(long seconds, Object... fault) {
        Object[] words = new Object[fault.length + 2];
        words[0] = "at";
        words[1] = "+" + seconds;
        System.arraycopy(fault, 0, words, 2, fault.length);
        run(words);
    }

    public void reset() { run("reset"); }
    public void advance(long seconds) { run("advance", seconds); }
    public void failDrive(int controller, int drive) { run("fail-drive", controller, drive); }
    public void replaceDrive(int controller, int drive) { run("replace-drive", controller, drive); }
    public void pullDrive(int controller, int drive) { run("pull-drive", controller, drive); }
    public void insertDrive(int controller, int drive) { run("insert-drive", controller, drive); }
    public void smartFail(int controller, int drive) { run("smart-fail", controller, drive); }
    public void mediumError(int controller, int drive, long lba) { run("medium-error", controller, drive, lba); }
    public void slowDrive(int controller, int drive, int milliseconds) { run("slow-drive", controller, drive, milliseconds); }
    /** ready, charging, discharging, failed or missing. */
    public void battery(int controller, String state) { run("battery", controller, state); }
    public void fanStop(int controller, int enclosure, int fan) { run("fan-stop", controller, enclosure, fan); }
    public void fan(int controller, int enclosure, int fan, int rpm) { run("fan", controller, enclosure, fan, rpm); }
    public void temperature(int controller, int enclosure, int sensor, int celsius) {
        run("temperature", controller, enclosure, sensor, celsius);
    }
    public void controllerOffline(int controller) { run("controller-offline", controller); }
    /** Calls of {@code functions} (a name or a pattern with * and ?) answer {@code status}. */
    public void failCalls(int controller, int status, String functions) {
        run("fail-calls", controller, "0x" + Integer.toHexString(status), functions);
    }
    public void clearCalls(int controller) { run("clear-calls", controller); }
}
