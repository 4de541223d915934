package com.kelvora.raid.internal;

/**
 * The kinds of field a library record holds, each with its width and
 * signedness and the rule its raw value reads by: the generated
 * {@link Layout} describes every field of a record as one of these, and
 * beside it writes the field's reads (static methods with the offset, the
 * width, the signedness and the rule written in), both from the one
 * declaration of the record's fields in {@code raidlib/records.h}, so that
 * a decoder reads a field by its name and never chooses its width,
 * signedness or rule again.
 */
public final class Fields {
    /** The rule of a value shown in thousandths: it is shown as the raw value x 0.001. */
    public static final Shown THOUSANDTHS = Shown.THOUSANDTHS;

    private Fields() {
    }

    /** How a value is shown, where that is not as it is. */
    public enum Shown {
        /** The raw value x 0.001. */
        THOUSANDTHS
    }

    /** A field read as an {@code int}. */
    public sealed interface IntField permits U8, U16, I32, W32 {
        /**
         * Where the field starts in its record.
         *
         * @return the offset
         */
        int offset();
    }

    /**
     * What a 0 of a field reads as: {@code value}, or the field
     * {@code field} of the same record when it is not null.
     *
     * @param value what 0 reads as
     * @param field the field 0 reads as, or null
     */
    public record ZeroReads(int value, IntField field) {
    }

    /**
     * An unsigned 8-bit field.
     *
     * @param offset where it starts in its record
     * @param zero what 0 reads as, or null when 0 reads as 0
     */
    public record U8(int offset, ZeroReads zero) implements IntField {
        /**
         * A field read as it is.
         *
         * @param offset where it starts in its record
         */
        public U8(int offset) {
            this(offset, (ZeroReads) null);
        }

        /**
         * A field whose 0 reads as {@code zeroReads}.
         *
         * @param offset where it starts in its record
         * @param zeroReads what 0 reads as
         */
        public U8(int offset, int zeroReads) {
            this(offset, new ZeroReads(zeroReads, null));
        }

        /**
         * A field whose 0 reads as the field {@code zeroReads} of the same record.
         *
         * @param offset where it starts in its record
         * @param zeroReads the field 0 reads as
         */
        public U8(int offset, IntField zeroReads) {
            this(offset, new ZeroReads(0, zeroReads));
        }


    }

    /**
     * An unsigned 16-bit field.
     *
     * @param offset where it starts in its record
     * @param zero what 0 reads as, or null when 0 reads as 0
     * @param scale what the value is multiplied by to be shown: 1, or 0.001 for a value in thousandths
     */
    public record U16(int offset, ZeroReads zero, double scale) implements IntField {
        /**
         * A field read as it is.
         *
         * @param offset where it starts in its record
         */
        public U16(int offset) {
            this(offset, (ZeroReads) null, 1);
        }

        /**
         * A field whose 0 reads as {@code zeroReads}.
         *
         * @param offset where it starts in its record
         * @param zeroReads what 0 reads as
         */
        public U16(int offset, int zeroReads) {
            this(offset, new ZeroReads(zeroReads, null), 1);
        }

        /**
         * A field whose 0 reads as the field {@code zeroReads} of the same record.
         *
         * @param offset where it starts in its record
         * @param zeroReads the field 0 reads as
         */
        public U16(int offset, IntField zeroReads) {
            this(offset, new ZeroReads(0, zeroReads), 1);
        }

        /**
         * A field shown in thousandths.
         *
         * @param offset where it starts in its record
         * @param shown {@link Shown#THOUSANDTHS}
         */
        public U16(int offset, Shown shown) {
            this(offset, (ZeroReads) null, 0.001);
        }


    }

    /**
     * A signed 32-bit field.
     *
     * @param offset where it starts in its record
     */
    public record I32(int offset) implements IntField {

    }

    /**
     * A 32-bit word kept in an {@code int}: flag bits, or a size that the
     * typed records hold as an {@code int}.
     *
     * @param offset where it starts in its record
     */
    public record W32(int offset) implements IntField {

    }

    /**
     * An unsigned 32-bit field, read as a {@code long}.
     *
     * @param offset where it starts in its record
     */
    public record U32(int offset) {

    }

    /**
     * An unsigned 64-bit field, read as a {@code long} (to be taken as unsigned).
     *
     * @param offset where it starts in its record
     */
    public record U64(int offset) {

    }

    /**
     * A text field: up to its first NUL or its end.
     *
     * @param offset where it starts in its record
     * @param width its width in bytes
     */
    public record Text(int offset, int width) {

    }

    /**
     * A version: four 32-bit words, major first.
     *
     * @param offset where it starts in its record
     */
    public record Words(int offset) {

    }

    /**
     * An array of {@code count} entries of {@code size} bytes each, from {@code offset} on.
     *
     * @param offset where the first entry starts in its record
     * @param size the size of an entry in bytes
     * @param count how many entries the record holds
     */
    public record Entries(int offset, int size, int count) {
        /**
         * Where entry {@code i} starts in the record.
         *
         * @param i the entry's index
         * @return its offset
         */
        public int at(int i) {
            return offset + i * size;
        }
    }
}
