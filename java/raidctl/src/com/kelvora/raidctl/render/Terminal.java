package com.kelvora.raidctl.render;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;

/** The width of the terminal and lines that fit it. */
public final class Terminal {
    private static final int DEFAULT_COLUMNS = 80;

    private Terminal() {
    }

    /**
     * The columns of the controlling terminal, as {@code stty size} reports
     * them (it follows a resized window); else $COLUMNS; else 80.
     */
    public static int columns() {
        File tty = new File("/dev/tty");
        if (tty.canRead()) {
            try {
                Process p = new ProcessBuilder("stty", "size").redirectInput(tty)
                        .redirectError(ProcessBuilder.Redirect.DISCARD).start();
                String answer = new String(p.getInputStream().readAllBytes(), StandardCharsets.US_ASCII).trim();
                if (p.waitFor(2, TimeUnit.SECONDS) && p.exitValue() == 0) {
                    String[] rowsColumns = answer.split("\\s+");
                    int columns = rowsColumns.length == 2 ? Integer.parseInt(rowsColumns[1]) : 0;
                    if (columns > 0) {
                        return columns;
                    }
                }
            } catch (java.io.IOException | NumberFormatException e) {
                // no stty, or no answer: the environment's word below
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        try {
            int columns = Integer.parseInt(System.getenv().getOrDefault("COLUMNS", ""));
            return columns > 0 ? columns : DEFAULT_COLUMNS;
        } catch (NumberFormatException e) {
            return DEFAULT_COLUMNS;
        }
    }

    /**
     * The line cut to fit one row of a terminal this wide: at most
     * {@code width - 1} characters, so that the cursor never wraps.
     */
    public static String fit(String line, int width) {
        int max = Math.max(1, width - 1);
        if (line.length() <= max) {
            return line;
        }
        return max < 2 ? line.substring(0, max) : line.substring(0, max - 1) + "\u2026";
    }

    /** Seconds as "42s", "3m05s" or "2h07m". */
    public static String duration(Long seconds) {
        if (seconds == null) {
            return "?";
        }
        long s = seconds;
        if (s < 60) {
            return s + "s";
        }
        if (s < 3600) {
            return String.format(java.util.Locale.ROOT, "%dm%02ds", s / 60, s % 60);
        }
        return String.format(java.util.Locale.ROOT, "%dh%02dm", s / 3600, s / 60 % 60);
    }
}
