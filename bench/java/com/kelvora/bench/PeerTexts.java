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
            return Long.toString(i.ports().alpeWords().get(key.charAt(8) - '0'));
        }
        if (key.startsWith("portHotPlug")) {
            return Long.toString(i.ports().hotPlugWords().get(key.charAt(11) - '0'));
        }
        switch (key) {
            case "adapterName":
                return i.identity().modelName();
            case "driverVersion":
                return i.versions().driver().toString();
            case "biosVersion":
                return i.versions().bios().toString();
            case "firmwareVersion":
                return i.versions().firmware().toString();
            case "serialNumber":
                return i.identity().serialNumber();
            case "memoryType":
                return Integer.toString(i.memory().typeCode());
            case "memoryECCType":
                return Integer.toString(i.memory().eccTypeCode());
            case "memorySpeed":
                return Integer.toString(i.memory().speedMhz());
            case "memorySize":
                return Integer.toString(i.memory().sizeMib());
            case "memoryBusWidth":
                return Integer.toString(i.memory().busWidthBits());
            case "maxPDSupport":
                return Integer.toString(i.limits().maxPhysicalDrives());
            case "maxLDSupport":
                return Integer.toString(i.limits().maxLogicalDrives());
            case "maxPortSupport":
                return Integer.toString(i.limits().maxPorts());
            case "maxExtentPerDisk":
                return Integer.toString(i.limits().maxExtentsPerDisk());
            case "rebuildRate":
                return Integer.toString(i.rates().rebuildRate());
            case "synchronizationRate":
                return Integer.toString(i.rates().synchronizationRate());
            case "mediaPatrolRate":
                return Integer.toString(i.rates().mediaPatrolRate());
            case "onlineExpansionRate":
                return Integer.toString(i.rates().onlineExpansionRate());
            case "initializationRate":
                return Integer.toString(i.rates().initializationRate());
            case "migrationRate":
                return Integer.toString(i.rates().migrationRate());
            case "autoRebuildEnabled":
                return Integer.toString(i.switches().autoRebuildByte());
            case "autoRebuildPolicy":
                return Integer.toString(i.switches().autoRebuildPolicy());
            case "mediaPatrolEnabled":
                return Integer.toString(i.switches().mediaPatrolByte());
            case "smartEnabled":
                return Integer.toString(i.switches().smartByte());
            case "smartCheckPollInterval":
                return Long.toString(i.polling().smartCheckPollInterval().getSeconds());
            case "enclosurePollInterval":
                return Long.toString(i.polling().enclosurePollInterval().getSeconds());
            case "slotNumber":
                return Integer.toString(i.identity().slotNumber());
            case "buzzerEnabled":
                return Integer.toString(i.switches().buzzerByte());
            case "batteryDetectionEnabled":
                return flag(i.switches().batteryDetection());
            case "3GTransferEnabled":
                return Integer.toString(i.switches().threeGigabitTransferWord());
            default:
                throw new IllegalArgumentException(key);
        }
    }
}
