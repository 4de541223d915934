package com.kelvora.raidctl.monitor;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * Runs the programs the routes call (sendmail, logger, the operator's
 * program): directly, never through a shell, with the arguments as given,
 * and a time limit.
 */
final class Programs {
    /** How long a program may take before it is killed. */
    static final long TIMEOUT_SECONDS = 60;
    /** How much of a program's output is kept for a message. */
    private static final int OUTPUT_KEPT = 2048;

    private Programs() {
    }

    /**
     * Runs a program and waits for it.
     *
     * @param command the program and its arguments
     * @param environment variables added to the monitor's own
     * @param input what the program reads on standard input (it sees its end after it)
     * @throws IOException when it could not be started, did not end in time, or exited with a status
     *         other than 0 (the message has the status and the start of its output, escaped)
     */
    static void run(List<String> command, Map<String, String> environment, byte[] input) throws IOException {
        ProcessBuilder builder = new ProcessBuilder(command);
        builder.environment().putAll(environment);
        builder.redirectErrorStream(true);
        Process process;
        try {
            process = builder.start();
        } catch (IOException cannot) {
            throw new IOException("cannot run " + Texts.oneLine(command.get(0)) + ": " + cannot.getMessage(), cannot);
        }
        ByteArrayOutputStream output = new ByteArrayOutputStream();
        Thread reader = new Thread(() -> drain(process.getInputStream(), output), "program output");
        reader.setDaemon(true);
        reader.start();
        try (OutputStream stdin = process.getOutputStream()) {
            stdin.write(input);
        } catch (IOException closedEarly) {
            // the program did not read all of it: its exit status says whether that was wrong
        }
        try {
            if (!process.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                throw new IOException(Texts.oneLine(command.get(0)) + " did not end within " + TIMEOUT_SECONDS
                        + " s and was killed");
            }
            reader.join(1000);
        } catch (InterruptedException interrupted) {
            process.destroyForcibly();
            Thread.currentThread().interrupt();
            throw new IOException(Texts.oneLine(command.get(0)) + " was interrupted");
        }
        int status = process.exitValue();
        if (status != 0) {
            String said;
            synchronized (output) {
                said = output.toString(StandardCharsets.UTF_8).strip();
            }
            throw new IOException(Texts.oneLine(command.get(0)) + " exited with status " + status
                    + (said.isEmpty() ? "" : ": " + Texts.oneLine(said)));
        }
    }

    private static void drain(InputStream in, ByteArrayOutputStream kept) {
        byte[] buffer = new byte[4096];
        try (in) {
            for (int n; (n = in.read(buffer)) >= 0;) {
                synchronized (kept) {
                    int room = OUTPUT_KEPT - kept.size();
                    if (room > 0) {
                        kept.write(buffer, 0, Math.min(room, n));
                    }
                }
            }
        } catch (IOException gone) {
            // the program ended
        }
    }
}
