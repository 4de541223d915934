package com.kelvora.raid.api;

/**
 * What a logical and a physical drive handle share: the controller they
 * belong to and their number. A handle holds no state of the drive; each
 * read asks the library afresh.
 */
public abstract class DriveHandle {
    /** The controller of the drive. */
    final RaidController controller;
    /** The drive's number. */
    final int number;

    DriveHandle(RaidController controller, int number) {
        this.controller = controller;
        this.number = number;
    }

    /**
     * The controller of the drive.
     *
     * @return the controller
     */
    public final RaidController controller() {
        return controller;
    }

    /**
     * The drive's number on its controller.
     *
     * @return the number, 0 to 255
     */
    public final int number() {
        return number;
    }

    /** The controller's index and the drive's number as the peer methods take them. */
    final String controllerText() {
        return Integer.toString(controller.index());
    }

    final String numberText() {
        return Integer.toString(number);
    }
}
