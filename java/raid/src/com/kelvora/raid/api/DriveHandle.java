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

    /**
     * Runs a change of the drive as a call of its session, while no other
     * change of this drive (or of its extents) runs in the JVM.
     */
    final void change(Runnable body) {
        controller.system().change(toString(), () -> {
            body.run();
            return null;
        });
    }

    /**
     * Two handles are equal when they address one drive: a drive of the
     * same kind with the same number on an equal controller, whichever
     * session made them.
     */
    @Override
    public final boolean equals(Object o) {
        return o != null && o.getClass() == getClass() && ((DriveHandle) o).number == number
                && ((DriveHandle) o).controller.equals(controller);
    }

    @Override
    public final int hashCode() {
        return getClass().hashCode() * 31 * 31 + controller.hashCode() * 31 + number;
    }
}
