package com.kelvora.raid.api;

import com.kelvora.raid.Controller;
import java.util.Hashtable;

/**
 * Changes of a controller's settings, applied in one call. Rates are 0 to
 * 100. Migration and online expansion share one rate in the controller's
 * settings: set one of them.
 */
public final class ControllerSettings extends Settings<ControllerSettings> {
    private final RaidController controller;

    ControllerSettings(RaidController controller) {
        this.controller = controller;
    }

    @Override
    ControllerSettings self() {
        return this;
    }

    @Override
    int write(Hashtable<String, String> table) {
        return Controller.apiSetAttribute(null, Integer.toString(controller.index()), table);
    }

    @Override
    RaidSystem system() {
        return controller.system();
    }

    @Override
    String method() {
        return "Controller.apiSetAttribute";
    }

    @Override
    String what() {
        return controller.toString();
    }

    /**
     * Sets the rebuild rate.
     *
     * @param rate 0 to 100
     * @return this builder
     */
    public ControllerSettings withRebuildRate(int rate) {
        return put("rebuildRate", percent("the rebuild rate", rate));
    }

    /**
     * Sets the synchronisation rate.
     *
     * @param rate 0 to 100
     * @return this builder
     */
    public ControllerSettings withSynchronizationRate(int rate) {
        return put("synchronizationRate", percent("the synchronization rate", rate));
    }

    /**
     * Sets the media patrol rate.
     *
     * @param rate 0 to 100
     * @return this builder
     */
    public ControllerSettings withMediaPatrolRate(int rate) {
        return put("mediaPatrolRate", percent("the media patrol rate", rate));
    }

    /**
     * Sets the initialisation rate.
     *
     * @param rate 0 to 100
     * @return this builder
     */
    public ControllerSettings withInitializationRate(int rate) {
        return put("initializationRate", percent("the initialization rate", rate));
    }

    /**
     * Sets the migration rate (shared with online expansion).
     *
     * @param rate 0 to 100
     * @return this builder
     */
    public ControllerSettings withMigrationRate(int rate) {
        return put("migrationRate", percent("the migration rate", rate));
    }

    /**
     * Sets the online expansion rate (shared with migration).
     *
     * @param rate 0 to 100
     * @return this builder
     */
    public ControllerSettings withOnlineExpansionRate(int rate) {
        return put("onlineExpansionRate", percent("the online expansion rate", rate));
    }

    /**
     * Switches automatic rebuild onto a spare.
     *
     * @param on whether a failed member is rebuilt at once
     * @return this builder
     */
    public ControllerSettings withAutoRebuild(boolean on) {
        return put("autoRebuildEnabled", on);
    }

    /**
     * Sets the automatic rebuild policy.
     *
     * @param policy the library's policy code, 0 to 255
     * @return this builder
     */
    public ControllerSettings withAutoRebuildPolicy(int policy) {
        return put("autoRebuildPolicy", byteValue("the auto rebuild policy", policy));
    }

    /**
     * Switches media patrol.
     *
     * @param on whether media patrol runs
     * @return this builder
     */
    public ControllerSettings withMediaPatrol(boolean on) {
        return put("mediaPatrolEnabled", on);
    }

    /**
     * Switches SMART checks.
     *
     * @param on whether SMART is checked
     * @return this builder
     */
    public ControllerSettings withSmart(boolean on) {
        return put("smartEnabled", on);
    }

    /**
     * Sets the SMART poll interval, as {@link ControllerInfo.Polling#smartCheckPollInterval()} reads it.
     *
     * @param seconds 0 to 255 seconds
     * @return this builder
     */
    public ControllerSettings withSmartCheckPollInterval(int seconds) {
        return put("smartCheckPollInterval", byteValue("the SMART poll interval", seconds));
    }

    /**
     * Sets the SMART poll interval, as {@link ControllerInfo.Polling#smartCheckPollInterval()} reads it.
     *
     * @param interval whole seconds, 0 to 255
     * @return this builder
     * @throws IllegalArgumentException for a part of a second or more than 255 seconds
     */
    public ControllerSettings withSmartCheckPollInterval(java.time.Duration interval) {
        return withSmartCheckPollInterval(seconds("the SMART poll interval", interval));
    }

    /**
     * Sets the enclosure poll interval, as {@link ControllerInfo.Polling#enclosurePollInterval()} reads it.
     *
     * @param seconds 0 to 255 seconds
     * @return this builder
     */
    public ControllerSettings withEnclosurePollInterval(int seconds) {
        return put("enclosurePollInterval", byteValue("the enclosure poll interval", seconds));
    }

    /**
     * Sets the enclosure poll interval, as {@link ControllerInfo.Polling#enclosurePollInterval()} reads it.
     *
     * @param interval whole seconds, 0 to 255
     * @return this builder
     * @throws IllegalArgumentException for a part of a second or more than 255 seconds
     */
    public ControllerSettings withEnclosurePollInterval(java.time.Duration interval) {
        return withEnclosurePollInterval(seconds("the enclosure poll interval", interval));
    }

    private static int seconds(String what, java.time.Duration interval) {
        if (interval.getNano() != 0 || interval.isNegative() || interval.getSeconds() > 255) {
            throw new IllegalArgumentException(what + " is 0 to 255 whole seconds, not " + interval);
        }
        return (int) interval.getSeconds();
    }

    /**
     * Switches the alarm buzzer.
     *
     * @param on whether the buzzer sounds
     * @return this builder
     */
    public ControllerSettings withBuzzer(boolean on) {
        return put("buzzerEnabled", on);
    }

    /**
     * Switches the battery detection event.
     *
     * @param on whether it is reported
     * @return this builder
     */
    public ControllerSettings withBatteryDetection(boolean on) {
        return put("batteryDetectionEnabled", on);
    }

    /**
     * Switches aggressive link power management of a port.
     *
     * @param port 0 to 7
     * @param on whether it is on
     * @return this builder
     */
    public ControllerSettings withPortAlpe(int port, boolean on) {
        return put("portALPE" + port(port), on);
    }

    /**
     * Switches hot plug of a port.
     *
     * @param port 0 to 7
     * @param on whether it is on
     * @return this builder
     */
    public ControllerSettings withPortHotPlug(int port, boolean on) {
        return put("portHotPlug" + port(port), on);
    }

    /**
     * Switches 3 Gb/s transfer.
     *
     * @param on whether it is enabled
     * @return this builder
     */
    public ControllerSettings withThreeGigabitTransfer(boolean on) {
        return put("3GTransferEnabled", on);
    }
}
