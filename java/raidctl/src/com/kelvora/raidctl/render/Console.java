package com.kelvora.raidctl.render;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;

/**
 * What the console prints in: UTF-8, whatever the locale says (a C or unset
 * locale, as cron and {@code env -i} give, would otherwise turn every
 * character outside ASCII into '?').
 */
public final class Console {
    private Console() {
    }

    /** The character set of everything the console prints: UTF-8. */
    public static Charset charset() {
        return StandardCharsets.UTF_8;
    }

    /** The unit for degrees Celsius. */
    public static String celsius() {
        return "\u00B0C";
    }

    /**
     * A writer straight onto a file descriptor, in UTF-8, that remembers why a
     * write failed (System.out would encode in the locale's character set and
     * keep a failed write to itself).
     */
    public static final class Descriptor extends PrintWriter {
        private final Watched stream;

        private Descriptor(Watched stream, boolean autoFlush) {
            super(new OutputStreamWriter(stream, charset()), autoFlush);
            this.stream = stream;
        }

        public static Descriptor stdout() {
            return new Descriptor(new Watched(new FileOutputStream(FileDescriptor.out)), false);
        }

        public static Descriptor stderr() {
            return new Descriptor(new Watched(new FileOutputStream(FileDescriptor.err)), true);
        }

        /** Why a write failed, as the system said it; null when none did. */
        public String failure() {
            checkError();
            return stream.failure == null ? null : String.valueOf(stream.failure.getMessage());
        }

        /** Whether a write failed because the reader has gone (a pipe closed, as by head(1)). */
        public boolean readerGone() {
            checkError();
            return stream.failure != null && String.valueOf(stream.failure.getMessage()).contains("Broken pipe");
        }
    }

    private static final class Watched extends FilterOutputStream {
        IOException failure;

        public Watched(FileOutputStream out) {
            super(out);
        }

        @Override
        public void write(byte[] bytes, int offset, int length) throws IOException {
            try {
                out.write(bytes, offset, length);
            } catch (IOException e) {
                failure = failure == null ? e : failure;
                throw e;
            }
        }

        @Override
        public void flush() throws IOException {
            try {
                out.flush();
            } catch (IOException e) {
                failure = failure == null ? e : failure;
                throw e;
            }
        }
    }
}
