package com.kelvora.raid;

import java.util.Collection;
import java.util.Dictionary;

/**
 * One RAID controller, named by its index as decimal text, as listed by
 * {@link Subsystem#apiDiscover(String, Collection)}.
 */
public final class Controller {
    static {
        Host.load();
    }

    private Controller() {
    }

    /**
     * Lists the objects of one kind attached to a controller. Kinds match
     * case-insensitively:
     * <ul>
     * <li>"LD": the logical drives, by their numbers</li>
     * <li>"PD": the physical drives, by their numbers</li>
     * <li>"EC": the enclosures present, by their slot numbers</li>
     * <li>"BA": the battery, "000" when one is fitted</li>
     * <li>"DA": disk arrays; lists nothing (arrays are listed as logical drives)</li>
     * <li>"SD": lists nothing</li>
     * </ul>
     * Any other kind lists nothing either.
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @param kind       the kind of object to list, from the list above
     * @param children   receives the identifiers, three-digit decimal text ("%03d")
     * @return the status of the last library call: that of the controller
     *         information read when it fails (nothing is listed), of the drive
     *         list or battery query, or of the query for the last enclosure
     *         number probed, even when earlier enclosures were listed; 4 when
     *         the drive list buffer cannot be allocated; 0 for other kinds
     */
    public static native int apiDiscover(String unused, String controller, String kind, Collection<String> children);

    /**
     * Fills in a controller's attributes by replacing the value of every key
     * of the table. Keys match case-insensitively; numbers are decimal text:
     * <ul>
     * <li>"adapterName": the controller model, looked up by the subsystem
     * number; "Kelvora HBA (ID=0x...)" with the controller's device id in
     * hexadecimal for a number the model table does not know</li>
     * <li>"driverVersion": the driver's version, "a.b.c.d"; empty text when
     * it cannot be read</li>
     * <li>"firmwareVersion": the firmware version, "a.b.c.d"; empty text when
     * it cannot be read</li>
     * <li>"biosVersion": the BIOS version, "a.b.c.d"</li>
     * <li>"serialNumber": the controller's serial number</li>
     * <li>"slotNumber": the bus slot the controller sits in</li>
     * <li>"memoryType": the cache memory's type code</li>
     * <li>"memoryECCType": the cache memory's error-correction type code</li>
     * <li>"memorySpeed": the cache memory's speed, MHz</li>
     * <li>"memorySize": the cache memory's size, MB</li>
     * <li>"memoryBusWidth": the memory bus width in bits, always "32"</li>
     * <li>"maxPDSupport": the most physical drives the controller takes</li>
     * <li>"maxLDSupport": the most logical drives the controller takes</li>
     * <li>"maxPortSupport": the number of drive ports</li>
     * <li>"maxExtentPerDisk": the most extents one drive can be split into
     * ("2" when the controller reports none)</li>
     * <li>"rebuildRate": priority of rebuilds, 0 to 100</li>
     * <li>"synchronizationRate": priority of synchronisation and redundancy
     * checks, 0 to 100</li>
     * <li>"mediaPatrolRate": priority of media patrol, 0 to 100</li>
     * <li>"onlineExpansionRate": priority of online expansion, 0 to 100</li>
     * <li>"initializationRate": priority of initialisation, 0 to 100</li>
     * <li>"migrationRate": priority of migration, 0 to 100</li>
     * <li>"autoRebuildEnabled": "1" when a spare takes a failed member's
     * place and a rebuild starts by itself, else "0"</li>
     * <li>"autoRebuildPolicy": the controller's auto-rebuild policy code;
     * "0" when the settings cannot be read</li>
     * <li>"mediaPatrolEnabled": "1" when media patrol is on, else "0"</li>
     * <li>"smartEnabled": "1" when the drives' SMART state is polled, else "0"</li>
     * <li>"smartCheckPollInterval": the SMART poll interval</li>
     * <li>"enclosurePollInterval": the enclosure poll interval</li>
     * <li>"buzzerEnabled": "1" when the alarm buzzer is on, else "0"</li>
     * <li>"batteryDetectionEnabled": "1" when battery events are reported,
     * "0" when they are on the ignored-event list</li>
     * <li>"portALPE0", "portALPE1", "portALPE2", "portALPE3", "portALPE4",
     * "portALPE5", "portALPE6", "portALPE7": the
     * link power management setting of that port</li>
     * <li>"portHotPlug0", "portHotPlug1", "portHotPlug2", "portHotPlug3", "portHotPlug4",
     * "portHotPlug5", "portHotPlug6", "portHotPlug7": the hot-plug setting of that port</li>
     * <li>"3GTransferEnabled": the transfer speed setting, "1" for 3 Gb/s</li>
     * </ul>
     *
     * @param subsystem  subsystem number, decimal text
     * @param controller controller index, decimal text
     * @param attributes keys to answer; values are replaced
     * @return 5 when the controller information cannot be read (nothing is
     *         put); otherwise what the last of these events set: 256 for a key
     *         that is not recognised (its value becomes the empty text), or
     *         the status of a "driverVersion", "firmwareVersion" or
     *         "autoRebuildPolicy" query; 0 when none occurred
     */
    public static native int apiGetAttribute(String subsystem, String controller,
            Dictionary<String, String> attributes);

    /**
     * Changes controller settings to the values in the table. Keys match
     * case-insensitively; each value is decimal text, of which the low 8 bits
     * are used ("300" sets 44); other keys are ignored. Most settings are
     * written together once all keys are read; the buzzer, battery
     * detection, port and transfer speed act at once.
     * <ul>
     * <li>"rebuildRate": priority of rebuilds, 0 to 100</li>
     * <li>"synchronizationRate": priority of synchronisation and redundancy
     * checks, 0 to 100</li>
     * <li>"mediaPatrolRate": priority of media patrol, 0 to 100</li>
     * <li>"initializationRate": priority of initialisation, 0 to 100</li>
     * <li>"migrationRate": priority of migration, 0 to 100</li>
     * <li>"onlineExpansionRate": priority of online expansion, 0 to 100; it
     * shares its place in the settings with "migrationRate", so the later of
     * the two in the table's order wins</li>
     * <li>"autoRebuildEnabled": 1 to rebuild onto a spare by itself, 0 not to</li>
     * <li>"autoRebuildPolicy": the auto-rebuild policy code</li>
     * <li>"mediaPatrolEnabled": 1 media patrol on, 0 off</li>
     * <li>"smartEnabled": 1 to poll the drives' SMART state, 0 not to</li>
     * <li>"smartCheckPollInterval": the SMART poll interval</li>
     * <li>"enclosurePollInterval": the enclosure poll interval</li>
     * <li>"buzzerEnabled": non-zero turns the alarm buzzer on, 0 off</li>
     * <li>"batteryDetectionEnabled": non-zero reports battery events, 0 puts
     * them on the ignored-event list</li>
     * <li>"portALPE0", "portALPE1", "portALPE2", "portALPE3", "portALPE4",
     * "portALPE5", "portALPE6", "portALPE7": the
     * link power management setting of that port</li>
     * <li>"portHotPlug0", "portHotPlug1", "portHotPlug2", "portHotPlug3", "portHotPlug4",
     * "portHotPlug5", "portHotPlug6", "portHotPlug7": the hot-plug setting of that port</li>
     * <li>"3GTransferEnabled": the transfer speed setting, 1 for 3 Gb/s</li>
     * </ul>
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @param attributes settings to change, from the list above
     * @return the status of the settings write, 0 for success; the status
     *         of the settings read when the settings could not be read (then
     *         nothing is written, but the buzzer, battery detection, port and
     *         transfer speed keys still act)
     */
    public static native int apiSetAttribute(String unused, String controller,
            Dictionary<String, String> attributes);

    /**
     * Runs a controller action: the creation of a disk array with its logical
     * drive. Action names match case-insensitively:
     * <ul>
     * <li>"logicalDriveCreateByExtent": builds the array from the extents
     * named by the {@code <physicalDrive value='D' extent='E'/>} elements</li>
     * <li>"logicalDriveCreateBySize": builds the array of the size
     * {@code <arraySize value='BYTES'/>}, with sectors of
     * {@code <sectorSize value='BYTES'/>}, on the free space of the drives
     * named by the {@code <physicalDrive value='D'/>} elements</li>
     * </ul>
     * The parameter text holds one element per parameter, its value in the
     * attribute "value", numbers as decimal text, in any order, e.g.
     * {@code <arrayName value='Data'/><raidLevel value='1'/>...}:
     * <ul>
     * <li>{@code <arrayName value='NAME'/>}: the array's name, up to 64 bytes</li>
     * <li>{@code <raidLevel value='L'/>}: the RAID level, 0, 1, 5, 6, 16 (RAID
     * 10), 80 (RAID 50) or 96 (RAID 60)</li>
     * <li>{@code <subArrayCount value='N'/>}: the number of sub-arrays of RAID
     * 50 and 60, 2 when absent</li>
     * <li>{@code <sectorSize value='BYTES'/>}: the sector size (by size only)</li>
     * <li>{@code <stripeBlockSize value='KIB'/>}: the stripe size</li>
     * <li>{@code <writeCache value='MODE'/>}: the write-cache mode</li>
     * <li>{@code <gigabyteBoundary value='0|1'/>}: 1 rounds the size down to a
     * gigabyte</li>
     * <li>{@code <initMethod value='M'/>}: how the new array is initialised</li>
     * <li>{@code <arraySize value='BYTES'/>}: the array's size (by size only)</li>
     * <li>{@code <parityCount value='N'/>}: the parity count, optional</li>
     * <li>{@code <physicalDrive value='D' extent='E'/>}: a member drive, and for
     * by-extent creation its extent (0 when absent), repeated for each of up
     * to 16 drives</li>
     * </ul>
     * Every parameter but the sub-array and parity counts is required; the
     * size and sector size only by size.
     *
     * @param subsystem  subsystem number, decimal text
     * @param controller controller index, decimal text
     * @param action     action name
     * @param parameters the action's parameters
     * @return 0 on success, 8 for an unknown action or a missing parameter,
     *         otherwise the library's status
     */
    public static native int apiAction(String subsystem, String controller, String action, String parameters);

    /**
     * Reads a controller's event log.
     *
     * @param unused     not read
     * @param controller controller index, decimal text
     * @return the events as XML, {@code <eventSet><event>...</event></eventSet>};
     *         empty text when there are none or the log cannot be read
     */
    public static native String getEvents(String unused, String controller);
}
