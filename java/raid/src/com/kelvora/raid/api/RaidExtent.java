package com.kelvora.raid.api;

import com.kelvora.raid.Extend;

/** One extent of a physical drive and its actions. */
public final class RaidExtent {
    private final RaidPhysicalDrive drive;
    private final int position;

    RaidExtent(RaidPhysicalDrive drive, int position) {
        this.drive = drive;
        this.position = position;
    }

    /**
     * The drive the extent lies on.
     *
     * @return the drive
     */
    public RaidPhysicalDrive drive() {
        return drive;
    }

    /**
     * The extent's position on its drive.
     *
     * @return the position, from 0
     */
    public int position() {
        return position;
    }

    private void act(String action, ParameterText parameters) {
        String text = parameters.toString();
        drive.change(() -> Actions.check(Extend.apiAction(null, drive.controllerText(),
                drive.numberText(), Integer.toString(position), action, text), "Extend.apiAction",
                action + " on " + this));
    }

    /**
     * Makes the extent a spare.
     *
     * @param logicalDrive the logical drive it is a spare for, as the library numbers spares
     */
    public void makeSpare(int logicalDrive) {
        act("extentSpare", new ParameterText().number("logicalDrive", logicalDrive(logicalDrive)));
    }

    /** The logical drive number by which the library makes a spare one for any array. */
    public static final int GLOBAL_SPARE = 0xFFFF;

    /** Makes the extent a spare for any array of its controller (a global spare). */
    public void makeGlobalSpare() {
        makeSpare(GLOBAL_SPARE);
    }

    /** Frees the extent. */
    public void free() {
        act("extentFree", new ParameterText());
    }

    /**
     * Splits the extent in two.
     *
     * @param offsetSectors where the second part starts, in sectors from the extent's start
     */
    public void split(long offsetSectors) {
        act("extentSplit", new ParameterText().number("offset", offsetSectors));
    }

    /** Deletes the extent. */
    public void delete() {
        act("extentDelete", new ParameterText());
    }

    /**
     * Adds the extent to an array.
     *
     * @param logicalDrive the logical drive of the array
     */
    public void addToArray(int logicalDrive) {
        act("extentAddToArray", new ParameterText().number("logicalDrive", logicalDrive(logicalDrive)));
    }

    private static int logicalDrive(int n) {
        if (n < 0 || n > 0xFFFF) {
            throw new IllegalArgumentException("no logical drive " + n);
        }
        return n;
    }

    @Override
    public String toString() {
        return "extent " + position + " of " + drive;
    }
}
