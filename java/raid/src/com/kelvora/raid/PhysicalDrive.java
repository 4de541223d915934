package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * A physical drive on a controller, named by its three-digit decimal
 * identifier as listed by {@code Controller.apiDiscover(..., "PD", ...)}.
 */
public final class PhysicalDrive {
    static {
        Host.load();
    }

    private PhysicalDrive() {
    }

    /**
     * Lists the extents of a physical drive.
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param extents       receives the extent numbers, three-digit decimal text ("%03u")
     * @return 0 on success, 13 when the drive information cannot be read
     */
    public static native int apiDiscover(String unused, String controller, String physicalDrive,
            Collection<String> extents);

    /**
     * Fills in a physical drive's attributes. The keys of the table that
     * name a reading are answered (case-insensitively); then, whatever was
     * asked, every fixed attribute and the extent listing are put into the
     * table. Numbers are decimal text. Readings:
     * <ul>
     * <li>"patrolState": media patrol: "0" not running, "1" running, "2"
     * paused, "3" stopped, "4" finished</li>
     * <li>"patrolProgress": media patrol done, percent</li>
     * <li>"patrolStartTime": when media patrol started, seconds since 1970,
     * "0" when unknown</li>
     * <li>"patrolLastResumeTime": when it was last resumed, seconds since
     * 1970, "0" when never</li>
     * <li>"patrolWatermark": how far media patrol has come</li>
     * <li>"patrolLoopCount": media patrol passes completed</li>
     * <li>"patrolErrorCount": errors media patrol found</li>
     * <li>"identifyState": "1" when the identify indicator is lit, else "0"</li>
     * <li>"BSLLog": the bad-sector log, {@code <BSLLogSet><BSLLog><LBA>0x...</LBA><Count>0x...</Count></BSLLog>...</BSLLogSet>}</li>
     * <li>"3GTransferEnabled": the drive's transfer speed setting, "1" for 3 Gb/s</li>
     * </ul>
     * Fixed attributes, put on every call:
     * <ul>
     * <li>"driveModel": the drive's model</li>
     * <li>"firmwareVersion": the drive's firmware version</li>
     * <li>"driveSN": the drive's serial number</li>
     * <li>"driveStatus": "1" when the drive has extents, else "0"</li>
     * <li>"driveSize": the capacity, bytes</li>
     * <li>"driveSector", "driveHead", "driveCylinder": the drive's geometry</li>
     * <li>"portNumber": the port the drive is on, from 1</li>
     * <li>"targetID": the drive's target id</li>
     * <li>"smartSupport", "smartEnabled", "smartStatus": "1" when SMART is
     * supported, enabled (both "smartEnabled" and "smartStatus")</li>
     * <li>"ultraDMASupport", "ultraDMAMode", "multiWordDMASupport",
     * "multiWordDMAMode", "pioMode": transfer modes supported and in use</li>
     * <li>"writeCacheSupport", "writeCacheEnabled": "1" when the drive's write
     * cache is supported, enabled</li>
     * <li>"enclosureID": the enclosure the drive is in, three digits</li>
     * <li>"pdType": "1" for a drive of the second interface type, else "0"</li>
     * <li>"carrierIDInEnclosure": the drive's carrier in the enclosure</li>
     * <li>"3GTransferSupported", "3GTransferState": "1" when 3 Gb/s transfers are
     * supported, in use</li>
     * <li>"TCQSupport", "TCQEnabled", "NCQSupport", "NCQEnabled": "1" when tagged
     * and native command queuing are supported, enabled</li>
     * </ul>
     * The extent listing holds, for the extent at position NNN (three digits,
     * from "000"), the keys
     * <ul>
     * <li>"extNNN:KEY": KEY is "startLBA", "size", "arrayID", "status",
     * "functionalStatus" or "maintenanceStatus", with the values of
     * {@link Extend#apiGetAttribute}; "maintenanceStatus" here also gives "6"
     * for a predicted failure</li>
     * </ul>
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param attributes    keys to answer; values are replaced and added
     * @return 0 on success, 7 when the drive information cannot be read,
     *         otherwise the library's status
     */
    public static native int apiGetAttribute(String unused, String controller, String physicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Changes physical drive settings to the values in the table. Keys match
     * case-insensitively; values are decimal text, of which the low 8 bits
     * are used; other keys are ignored:
     * <ul>
     * <li>"writeCacheEnabled": 1 turns the drive's write cache on, 0 off</li>
     * <li>"smartEnabled": 1 turns SMART on, 0 off</li>
     * <li>"TCQEnabled": 1 turns tagged command queuing on, 0 off</li>
     * <li>"NCQEnabled": 1 turns native command queuing on, 0 off</li>
     * <li>"3GTransferEnabled": the transfer speed setting, 1 for 3 Gb/s; acts at once</li>
     * </ul>
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param attributes    settings to change
     * @return 0 on success, 8 when the current settings cannot be read,
     *         otherwise the library's status
     */
    public static native int apiSetAttribute(String unused, String controller, String physicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Runs a physical drive action. Action names match case-insensitively;
     * none reads a parameter:
     * <ul>
     * <li>"patrolStart": starts media patrol of the drive</li>
     * <li>"patrolPause", "patrolResume", "patrolAbort": pauses, resumes or
     * stops it</li>
     * <li>"identifyStart": lights the drive's identify indicator</li>
     * <li>"identifyStop": puts it out</li>
     * <li>"removeDiskMDD": takes the drive out of use before it is removed</li>
     * </ul>
     *
     * @param unused        not read
     * @param controller    controller index, decimal text
     * @param physicalDrive physical drive identifier, decimal text
     * @param action        action name
     * @param parameters    the action's parameters
     * @return 0 on success, 12 for an unknown action, otherwise the library's status
     */
    public static native int apiAction(String unused, String controller, String physicalDrive, String action,
            String parameters);
}
