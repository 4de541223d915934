package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * A logical drive (array) on a controller, named by its three-digit decimal
 * identifier as listed by {@code Controller.apiDiscover(..., "LD", ...)}.
 */
public final class LogicalDrive {
    static {
        Host.load();
    }

    private LogicalDrive() {
    }

    /**
     * Fills in a logical drive's attributes by replacing the value of every
     * key of the table. Keys match case-insensitively; numbers are decimal
     * text:
     * <ul>
     * <li>"driveName": the array's name</li>
     * <li>"raidLevel": the RAID level, 0, 1, 5, 6, 16 (RAID 10), 80 (RAID 50)
     * or 96 (RAID 60)</li>
     * <li>"targetRaidMode": the RAID level a migration leads to (the current
     * one otherwise)</li>
     * <li>"sectorSize": bytes per sector</li>
     * <li>"stripeSize": the stripe size</li>
     * <li>"parityCount": the number of parity drives</li>
     * <li>"subArrayCount": the number of sub-arrays (RAID 50 and 60)</li>
     * <li>"driveSize": the size, bytes</li>
     * <li>"minDriveSize": the size each member contributes, bytes</li>
     * <li>"driveStatus": "1" online, "2" critical, "3" offline, "0" unknown</li>
     * <li>"driveConfig": "1" when the array is configured, else "0"</li>
     * <li>"driveActivity": the background operation running: "0" none, "1"
     * redundancy check, "2" rebuild, "3" migration or expansion, "4"
     * initialisation, "5" synchronisation</li>
     * <li>"driveActivityState": the state of that operation ("1" running, "2"
     * paused), "0" when none runs</li>
     * <li>"drivesInLogicalDrive": the member drives, three-digit numbers each
     * followed by a comma ("005,006,"); RAID 10 lists its mirror pairs one
     * after the other</li>
     * <li>"drivesMapping": the same list as "drivesInLogicalDrive"</li>
     * <li>"bgaStartTime": when the running operation started, seconds since
     * 1970, "0" when unknown</li>
     * <li>"bgaLastResumeTime": when it was last resumed, seconds since 1970,
     * "0" when never</li>
     * <li>"serialNumber": the array's serial number</li>
     * <li>"driverWriteCache": the write-cache mode: "1" write-through, "4"
     * write-back, "8" automatic, "0" off</li>
     * <li>"driverWriteCacheState": the mode in effect now: "1"
     * write-through, "4" write-back, "0" off</li>
     * <li>"driverWriteCacheAutoSwitch": "1" when the cache switches mode by
     * itself, else "0"</li>
     * <li>"readAhead": "1" when read-ahead is on, else "0"</li>
     * <li>"syncProgress", "rcProgress": redundancy check or synchronisation done,
     * percent</li>
     * <li>"rebuildProgress": rebuild done, percent</li>
     * <li>"migrationProgress", "expansionProgress": migration or expansion done,
     * percent</li>
     * <li>"initProgress": initialisation done, percent</li>
     * </ul>
     * Each progress key waits a tenth of a second before it reads the
     * progress.
     *
     * @param unused       not read
     * @param controller   controller index, decimal text
     * @param logicalDrive logical drive identifier, decimal text
     * @param attributes   keys to answer; values are replaced
     * @return 0 on success, 256 when a key is not recognised (its value becomes
     *         empty text), otherwise the status of the last failing library
     *         call; a failing progress key ends the call with its status and
     *         leaves the keys not yet answered as they were
     */
    public static native int apiGetAttribute(String unused, String controller, String logicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Changes logical drive settings to the values in the table. Keys match
     * case-insensitively, in the table's order; numbers are decimal text:
     * <ul>
     * <li>"driverWriteCache": the write-cache mode, 1 write-through, 4
     * write-back, 8 automatic; any other value turns the cache off</li>
     * <li>"driverWriteCacheAutoSwitch": non-zero lets the cache switch mode by
     * itself, 0 not</li>
     * <li>"readAhead": non-zero turns read-ahead on, 0 off</li>
     * <li>"driveName": the array's new name</li>
     * </ul>
     *
     * @param unused       not read
     * @param controller   controller index, decimal text
     * @param logicalDrive logical drive identifier, decimal text
     * @param attributes   settings to change, from the list above
     * @return 0 on success, 8 when the new name is too long for the settings
     *         record (nothing is written), otherwise the status of the settings
     *         read or write
     */
    public static native int apiSetAttribute(String unused, String controller, String logicalDrive,
            Dictionary<String, String> attributes);

    /**
     * Runs a logical drive action. Action names match case-insensitively;
     * parameters are elements with the value in the attribute "value",
     * numbers as decimal text:
     * <ul>
     * <li>"syncStart": starts a redundancy check; {@code <syncKind value='K'/>}
     * the kind of check, 0 when absent</li>
     * <li>"syncPause", "syncResume", "syncAbort": pauses, resumes or stops it</li>
     * <li>"rebuildStart": starts a rebuild onto the drives named by
     * {@code <physicalDrive value='D' extent='E'/>} elements;
     * {@code <targetCount value='N'/>} how many, 1 when absent</li>
     * <li>"rebuildPause", "rebuildResume", "rebuildAbort", "rebuildRestart":
     * pauses, resumes, stops or restarts the rebuild</li>
     * <li>"migrationStart": migrates the array to the RAID level
     * {@code <raidLevel value='L'/>} (required) over its members and the
     * drives added by {@code <physicalDrive value='D' extent='E'/>} elements;
     * level 96 also needs {@code <parityCount value='N'/>}, level 80
     * {@code <subArrayCount value='N'/>}</li>
     * <li>"expansionStart": expands the array onto the drives named by up to
     * 8 {@code <physicalDrive value='D' extent='E'/>} elements</li>
     * <li>"migrationPause", "expansionPause": pauses a migration or expansion</li>
     * <li>"migrationResume", "expansionResume": resumes it</li>
     * <li>"initStart": starts initialisation; {@code <initKind value='K'/>} the
     * kind, 0 when absent</li>
     * <li>"initPause", "initResume", "initAbort": pauses, resumes or stops it</li>
     * <li>"logicalDriveDelete": deletes the array and frees its extents</li>
     * <li>"logicalDriveActivate": activates the array</li>
     * <li>"identifyStart": lights the identify indicator of its drives</li>
     * </ul>
     * Actions without parameters read no parameter text.
     *
     * @param unused       not read
     * @param controller   controller index, decimal text
     * @param logicalDrive logical drive identifier, decimal text
     * @param action       action name
     * @param parameters   the action's parameter text; null reads as empty
     * @return 0 on success, 15 for an unknown action or a missing parameter,
     *         otherwise the library's status
     */
    public static native int apiAction(String unused, String controller, String logicalDrive, String action,
            String parameters);

    /**
     * Logical drives have nothing below them; this call lists nothing.
     *
     * @param unused       not read
     * @param controller   ignored
     * @param logicalDrive ignored
     * @param list         left as it is
     * @return always 0
     */
    public static native int apiDiscover(String unused, String controller, String logicalDrive,
            Collection<String> list);
}
