package com.kelvora.bench;

import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.ControllerInfo;

/**
 * The texts the peer methods put for a key, made from the typed values:
 * what an application that shows the peer's texts does after a typed read.
 */
final class PeerTexts {
    private PeerTexts() {
    }

    private static String flag(boolean b) {
        return b ? "1" : "0";
    }

    static String battery(BatteryInfo b, String key) {
        switch (key) {
            case "batteryExist":
                return flag(b.present());
            case "batteryState":
                return Integer.toString(b.stateCode());
            case "batteryTemperature":
                return JnaTables.fixed2(b.temperatureCelsius());
            case "batteryVoltage":
                return JnaTables.fixed2(b.voltageVolts());
            case "remainingCapacity":
                return JnaTables.fixed2(b.remainingCapacity());
            default:
                throw new IllegalArgumentException(key);
        }
    }

    static String controller(ControllerInfo i, String key) {
        if (key.startsWith("portALPE")) {
            return Long.toString(i.portAlpeSwitches().get(key.charAt(8) - '0'));
        }
        if (key.startsWith("portHotPlug")) {
            return Long.toString(i.portHotPlugSwitches().get(key.charAt(11) - '0'));
        }
        switch (key) {
            case "adapterName":
                return i.modelName();
            case "driverVersion":
                return i.driverVersion().toString();
            case "biosVersion":
                return i.biosVersion().toString();
            case "firmwareVersion":
                return i.firmwareVersion().toString();
            case "serialNumber":
                return i.serialNumber();
            case "memoryType":
                return Integer.toString(i.memoryType());
            case "memoryECCType":
                return Integer.toString(i.memoryEccType());
            case "memorySpeed":
                return Integer.toString(i.memorySpeed());
            case "memorySize":
                return Integer.toString(i.memorySize());
            case "memoryBusWidth":
                return Integer.toString(i.memoryBusWidth());
            case "maxPDSupport":
                return Integer.toString(i.maxPhysicalDrives());
            case "maxLDSupport":
                return Integer.toString(i.maxLogicalDrives());
            case "maxPortSupport":
                return Integer.toString(i.maxPorts());
            case "maxExtentPerDisk":
                return Integer.toString(i.maxExtentsPerDisk());
            case "rebuildRate":
                return Integer.toString(i.rebuildRate());
            case "synchronizationRate":
                return Integer.toString(i.synchronizationRate());
            case "mediaPatrolRate":
                return Integer.toString(i.mediaPatrolRate());
            case "onlineExpansionRate":
                return Integer.toString(i.onlineExpansionRate());
            case "initializationRate":
                return Integer.toString(i.initializationRate());
            case "migrationRate":
                return Integer.toString(i.migrationRate());
            case "autoRebuildEnabled":
                return Integer.toString(i.autoRebuildSwitch());
            case "autoRebuildPolicy":
                return Integer.toString(i.autoRebuildPolicy());
            case "mediaPatrolEnabled":
                return Integer.toString(i.mediaPatrolSwitch());
            case "smartEnabled":
                return Integer.toString(i.smartSwitch());
            case "smartCheckPollInterval":
                return Integer.toString(i.smartCheckPollInterval());
            case "enclosurePollInterval":
                return Integer.toString(i.enclosurePollInterval());
            case "slotNumber":
                return Integer.toString(i.slotNumber());
            case "buzzerEnabled":
                return Integer.toString(i.buzzerSwitch());
            case "batteryDetectionEnabled":
                return flag(i.batteryDetectionEnabled());
            case "3GTransferEnabled":
                return Integer.toString(i.threeGigabitTransferSwitch());
            default:
                throw new IllegalArgumentException(key);
        }
    }
}
