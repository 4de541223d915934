import com.kelvora.raid.Controller;
import com.kelvora.raid.Host;
import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.ResultCode;
import com.kelvora.raid.Subsystem;

import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;

/**
 * A first program on the peer classes: lists the subsystems and controllers
 * of the machine, reads one controller, then creates a mirror on two of its
 * drives and deletes it again.
 *
 * <pre>
 * java -cp kelvora-raid.jar:. RaidSample [CONTROLLER DRIVE DRIVE]
 * </pre>
 *
 * Without arguments it uses drives 10 and 11 of controller 0, which are free
 * on the replacement library's built-in machine.
 */
public final class RaidSample {
    private RaidSample() {
    }

    public static void main(String[] args) {
        String controller = args.length == 3 ? args[0] : "0";
        String first = args.length == 3 ? args[1] : "10";
        String second = args.length == 3 ? args[2] : "11";

        // Throws UnsatisfiedLinkError, saying where it looked, without the bridge.
        Host.requireBridge();
        System.out.println("bridge " + Host.bridgeVersion());
        check("open the library session", Host.apiInitiate());
        try {
            String subsystemOfController = null;
            List<String> subsystems = new ArrayList<>();
            check("list the subsystems", Host.apiDiscover(subsystems));
            for (String subsystem : subsystems) {
                Hashtable<String, String> model = new Hashtable<>();
                model.put("modelName", "");
                check("read subsystem " + subsystem, Subsystem.apiGetAttribute(subsystem, model));
                List<String> controllers = new ArrayList<>();
                check("list its controllers", Subsystem.apiDiscover(subsystem, controllers));
                System.out.println("subsystem " + subsystem + " (" + model.get("modelName") + "): controllers "
                        + controllers);
                if (controllers.contains(controller)) {
                    subsystemOfController = subsystem;
                }
            }

            if (subsystemOfController == null) {
                throw new IllegalStateException("no controller " + controller);
            }
            // Put the keys you want; the bridge replaces each value.
            Hashtable<String, String> identity = new Hashtable<>();
            for (String key : new String[] {"adapterName", "firmwareVersion", "serialNumber", "memorySize"}) {
                identity.put(key, "");
            }
            check("read controller " + controller, Controller.apiGetAttribute(subsystemOfController, controller, identity));
            System.out.println("controller " + controller + ": " + identity.get("adapterName") + ", firmware "
                    + identity.get("firmwareVersion") + ", serial " + identity.get("serialNumber") + ", "
                    + identity.get("memorySize") + " MB");

            List<String> before = logicalDrives(controller);
            String parameters = param("arrayName", "Sample") + param("raidLevel", "1") + param("sectorSize", "512")
                    + param("stripeBlockSize", "64") + param("writeCache", "0") + param("gigabyteBoundary", "0")
                    + param("initMethod", "0") + param("arraySize", String.valueOf(100L << 30))
                    + "<physicalDrive value='" + first + "'/><physicalDrive value='" + second + "'/>";
            check("create the array",
                    Controller.apiAction(null, controller, "logicalDriveCreateBySize", parameters));
            List<String> created = logicalDrives(controller);
            created.removeAll(before);
            for (String drive : created) {
                Hashtable<String, String> details = new Hashtable<>();
                for (String key : new String[] {"driveName", "raidLevel", "driveSize", "drivesInLogicalDrive"}) {
                    details.put(key, "");
                }
                check("read logical drive " + drive, LogicalDrive.apiGetAttribute(null, controller, drive, details));
                System.out.println("created logical drive " + drive + ": \"" + details.get("driveName")
                        + "\", RAID " + details.get("raidLevel") + ", " + details.get("driveSize")
                        + " bytes on drives " + details.get("drivesInLogicalDrive"));
                check("delete logical drive " + drive,
                        LogicalDrive.apiAction(null, controller, drive, "logicalDriveDelete", ""));
                System.out.println("deleted logical drive " + drive);
            }
        } finally {
            Host.apiFinalize();
        }
    }

    private static List<String> logicalDrives(String controller) {
        List<String> ids = new ArrayList<>();
        check("list the logical drives", Controller.apiDiscover(null, controller, "LD", ids));
        return ids;
    }

    private static String param(String tag, String value) {
        return "<" + tag + " value='" + value + "'/>";
    }

    private static void check(String what, int code) {
        if (code != 0) {
            throw new IllegalStateException("cannot " + what + ": " + code + " " + ResultCode.describe(code));
        }
    }
}
