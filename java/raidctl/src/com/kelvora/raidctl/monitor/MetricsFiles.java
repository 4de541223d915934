package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;

/** The metrics' text file, for node_exporter's textfile collector. */
public final class MetricsFiles {
    private MetricsFiles() {
    }

    /**
     * Writes the metrics in one step: a new temporary file beside the file
     * (O_EXCL, no link followed, mode 0644, a name that does not end in
     * .prom so the collector skips it), synced, renamed over the file.
     *
     * @param file the file
     * @param text the metrics
     * @throws IOException when its folder is missing or others may change what is in it, or it cannot be
     *         written (the old file then stays)
     */
    public static void write(Path file, String text) throws IOException {
        Path folder = file.toAbsolutePath().getParent();
        if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
            throw new IOException(folder + ": no such folder");
        }
        if (folder.getFileSystem().supportedFileAttributeViews().contains("unix")) {
            int mode = (Integer) Files.getAttribute(folder, "unix:mode", LinkOption.NOFOLLOW_LINKS);
            if ((mode & 0002) != 0 && (mode & 01000) == 0) {
                throw new IOException(folder + ": anyone may write into this folder (mode "
                        + String.format("%04o", mode & 07777) + "); write the metrics into a folder of their own");
            }
        }
        PrivateFiles.replace(file, text.getBytes(StandardCharsets.UTF_8), PrivateFiles.READABLE_MODE);
    }
}
