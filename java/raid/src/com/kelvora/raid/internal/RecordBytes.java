package com.kelvora.raid.internal;

import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteOrder;

import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.Version;

/**
 * Little-endian reads from a library answer that fail, with
 * {@link RaidException#MALFORMED_ANSWER}, instead of running past its end.
 */
public final class RecordBytes {
    // Little-endian views of the array: one load per field, bounds-checked
    // by the handle as well as by check().
    private static final VarHandle I16 = MethodHandles.byteArrayViewVarHandle(short[].class, ByteOrder.LITTLE_ENDIAN);
    private static final VarHandle I32 = MethodHandles.byteArrayViewVarHandle(int[].class, ByteOrder.LITTLE_ENDIAN);

    private final byte[] bytes;
    private final int base;
    private final int size;
    private final String what;

    private RecordBytes(byte[] bytes, int base, int size, String what) {
        this.bytes = bytes;
        this.base = base;
        this.size = size;
        this.what = what;
    }

    /** The whole array; null or shorter than {@code minimum} is refused. */
    public static RecordBytes of(byte[] bytes, int minimum, String what) {
        if (bytes == null || bytes.length < minimum) {
            throw new RaidException(RaidException.MALFORMED_ANSWER, what);
        }
        return new RecordBytes(bytes, 0, bytes.length, what);
    }

    /** The {@code width} bytes at {@code offset}, as a record of their own. */
    public RecordBytes sub(int offset, int width) {
        check(offset, width);
        return new RecordBytes(bytes, base + offset, width, what);
    }

    private void check(int offset, int width) {
        if (offset < 0 || width < 0 || offset > size - width) {
            throw new RaidException(RaidException.MALFORMED_ANSWER, what);
        }
    }

    public int u8(int offset) {
        check(offset, 1);
        return bytes[base + offset] & 0xFF;
    }

    public int u16(int offset) {
        check(offset, 2);
        return (short) I16.get(bytes, base + offset) & 0xFFFF;
    }

    public int i32(int offset) {
        check(offset, 4);
        return (int) I32.get(bytes, base + offset);
    }

    public long u32(int offset) {
        return i32(offset) & 0xFFFF_FFFFL;
    }

    public long u64(int offset) {
        return u32(offset) | u32(offset + 4) << 32;
    }

    /** Four 32-bit words, major first. */
    public Version version(int offset) {
        return new Version(i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12));
    }

    /**
     * Text of a field of {@code width} bytes: up to its first NUL or its end.
     * Well-formed UTF-8 is kept; every byte that does not start a
     * well-formed sequence becomes U+FFFD, as the peer methods put it.
     */
    public String text(int offset, int width) {
        check(offset, width);
        return RecordText.field(bytes, base + offset, width);
    }
}
