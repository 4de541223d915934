package com.kelvora.bench;

import com.kelvora.raid.Battery;
import com.kelvora.raid.Controller;
import com.kelvora.raid.Host;
import com.kelvora.raid.LogicalDrive;
import com.kelvora.raid.PhysicalDrive;
import com.kelvora.raid.Subsystem;
import com.kelvora.raid.api.BatteryInfo;
import com.kelvora.raid.api.BenchSnapshots;
import com.kelvora.raid.api.ControllerInfo;
import com.kelvora.raid.api.JnaSnapshots;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidSystem;
import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.Dictionary;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.function.BiFunction;

/**
 * The loops the benchmark times: each makes {@code n} calls of one kind from
 * Java, as an application would, and returns something that depends on every
 * call so that none can be left out.
 */
final class Driver {
    private Driver() {
    }

    static Hashtable<String, String> table(String[] keys) {
        Hashtable<String, String> t = new Hashtable<>();
        for (String k : keys) {
            t.put(k, "?");
        }
        return t;
    }

    static ArrayList<String> list() {
        return new ArrayList<>();
    }

    /** The table's values in the order of its keys' enumeration. */
    static String[] values(Hashtable<String, String> t) {
        ArrayList<String> out = new ArrayList<>();
        for (Enumeration<String> e = t.keys(); e.hasMoreElements();) {
            out.add(t.get(e.nextElement()));
        }
        return out.toArray(new String[0]);
    }

    /** The table's keys in the order they enumerate. */
    static String[] keys(Hashtable<String, String> t) {
        ArrayList<String> out = new ArrayList<>();
        for (Enumeration<String> e = t.keys(); e.hasMoreElements();) {
            out.add(e.nextElement());
        }
        return out.toArray(new String[0]);
    }

    static String[] items(ArrayList<String> list) {
        return list.toArray(new String[0]);
    }

    static String eventLog(String controller) {
        return Controller.getEvents(null, controller);
    }

    // Attribute requests -------------------------------------------------------

    static int battery(int n, String controller, Dictionary<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= Battery.apiGetAttribute(null, controller, t);
        }
        return r;
    }

    static int controller(int n, String subsystem, String controller, Dictionary<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= Controller.apiGetAttribute(subsystem, controller, t);
        }
        return r;
    }

    static int logicalDrive(int n, String controller, String drive, Dictionary<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= LogicalDrive.apiGetAttribute(null, controller, drive, t);
        }
        return r;
    }

    static int physicalDrive(int n, String controller, String drive, Dictionary<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= PhysicalDrive.apiGetAttribute(null, controller, drive, t);
        }
        return r;
    }

    static int attributesFloor(int n, String first, String second, Dictionary<String, String> t, long values,
            boolean typeCheck) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= Floor.attributes(first, second, t, values, typeCheck);
        }
        return r;
    }

    // The event log ------------------------------------------------------------

    static int events(int n, String controller) {
        int length = 0;
        for (int i = 0; i < n; i++) {
            length += Controller.getEvents(null, controller).length();
        }
        return length;
    }

    static int eventsFloor(int n, long text) {
        int length = 0;
        for (int i = 0; i < n; i++) {
            length += Floor.text(text).length();
        }
        return length;
    }

    // Discovery ----------------------------------------------------------------

    static int hosts(int n, ArrayList<String> list) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            list.clear();
            r |= Host.apiDiscover(list);
        }
        return r | list.size() << 16;
    }

    static int subsystem(int n, String subsystem, ArrayList<String> list) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            list.clear();
            r |= Subsystem.apiDiscover(subsystem, list);
        }
        return r | list.size() << 16;
    }

    static int drives(int n, String controller, String kind, ArrayList<String> list) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            list.clear();
            r |= Controller.apiDiscover(null, controller, kind, list);
        }
        return r | list.size() << 16;
    }

    static int listFloor(int n, String first, String second, ArrayList<String> list, long texts, boolean unique) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            list.clear();
            r |= Floor.list(first, second, list, texts, unique);
        }
        return r | list.size() << 16;
    }

    // The same tables read through JNA ----------------------------------------

    static int jnaBattery(int n, String controller, Dictionary<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= JnaTables.battery(controller, t);
        }
        return r;
    }

    static int jnaController(int n, String subsystem, String controller, Dictionary<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r |= JnaTables.controller(subsystem, controller, t);
        }
        return r;
    }

    // The same tables read by the typed API --------------------------------------

    private static RaidSystem raid;

    /** Controller {@code index} of the session's machine, found through the typed API. */
    static synchronized RaidController typed(int index) {
        if (raid == null) {
            raid = RaidSystem.open();
        }
        for (RaidController c : raid.controllers()) {
            if (c.index() == index) {
                return c;
            }
        }
        throw new IllegalStateException("no controller " + index);
    }

    static int typedBattery(int n, RaidController c) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            BatteryInfo b = c.batteryInfo();
            r += b.voltageMillivolts() + b.stateCode();
        }
        return r;
    }

    /** Puts the text {@code text} makes of {@code value} for every key of the table; their lengths. */
    private static <T> int putTexts(T value, Hashtable<String, String> t, BiFunction<T, String, String> text) {
        int r = 0;
        for (Enumeration<String> e = t.keys(); e.hasMoreElements();) {
            String k = e.nextElement();
            String v = text.apply(value, k);
            t.put(k, v);
            r += v.length();
        }
        return r;
    }

    /** The typed read, then the texts the peer method puts for every key of the table. */
    static int typedBatteryTexts(int n, RaidController c, Hashtable<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r += putTexts(c.batteryInfo(), t, PeerTexts::battery);
        }
        return r;
    }

    static int typedControllerTexts(int n, RaidController c, Hashtable<String, String> t) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r += putTexts(c.info(), t, PeerTexts::controller);
        }
        return r;
    }

    // Like for like: the typed records made over JNA ------------------------------

    static int jnaTypedController(int n, RaidController c) {
        int r = 0;
        int subsystem = c.subsystem().number();
        for (int i = 0; i < n; i++) {
            ControllerInfo info = JnaSnapshots.controller(subsystem, c.index());
            r += info.memory().sizeMib() + info.identity().serialNumber().length() + info.versions().firmware().build()
                    + info.ports().hotPlugWords().get(7).intValue();
        }
        return r;
    }

    /** Whether the JNA reader's records equal the typed API's, field by field. */
    static boolean sameTypedController(RaidController c) {
        return JnaSnapshots.controller(c.subsystem().number(), c.index()).equals(c.info());
    }

    // The pieces of a typed controller read ---------------------------------------

    static int emptyFloor(int n) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r += Floor.empty();
        }
        return r;
    }

    private static final byte[] COPIED = new byte[4096];

    static int copyFloor(int n, int size) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            r += Floor.copy(COPIED, size);
        }
        return r;
    }

    private static byte[] snapshot;

    /** Takes the bridge's snapshot of the controller once, for the decoding case; its size. */
    static int takeSnapshot(RaidController c) {
        snapshot = BenchSnapshots.bridgeSnapshot(c.subsystem().number(), c.index());
        return snapshot == null ? 0 : snapshot.length;
    }

    static int decode(int n) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            ControllerInfo info = BenchSnapshots.decode(snapshot);
            r += info.memory().sizeMib() + info.identity().serialNumber().length() + info.versions().firmware().build()
                    + info.ports().hotPlugWords().get(7).intValue();
        }
        return r;
    }

    // A controller's whole tree ----------------------------------------------------

    /** Controller 0's tree read object by object, as the typed API read it before the one-call read. */
    static int treeOneByOne(int n) {
        int r = 0;
        RaidController c = typed(0);
        for (int i = 0; i < n; i++) {
            r += c.info().memory().sizeMib() + c.batteryInfo().stateCode();
            for (com.kelvora.raid.api.RaidLogicalDrive d : c.logicalDrives()) {
                r += d.info().number();
            }
            for (com.kelvora.raid.api.RaidPhysicalDrive d : c.physicalDrives()) {
                r += d.info().number();
            }
            for (int e : c.enclosureNumbers()) {
                r += c.enclosure(e).number();
            }
        }
        return r;
    }

    /** Controller 0's tree in one call. */
    static int tree(int n) {
        int r = 0;
        RaidController c = typed(0);
        for (int i = 0; i < n; i++) {
            com.kelvora.raid.api.ControllerTree t = c.tree();
            r += t.info().memory().sizeMib() + t.battery().stateCode();
            for (com.kelvora.raid.api.LogicalDriveInfo d : t.logicalDrives()) {
                r += d.number();
            }
            for (com.kelvora.raid.api.PhysicalDriveInfo d : t.physicalDrives()) {
                r += d.number();
            }
            for (com.kelvora.raid.api.EnclosureInfo e : t.enclosures()) {
                r += e.number();
            }
        }
        return r;
    }

    // Typed discovery ---------------------------------------------------------------

    private static synchronized RaidSystem session() {
        if (raid == null) {
            raid = RaidSystem.open();
        }
        return raid;
    }

    /** Every controller of the machine, as the typed API lists them. */
    static int typedDiscovery(int n) {
        int r = 0;
        RaidSystem s = session();
        for (int i = 0; i < n; i++) {
            r += s.controllers().size();
        }
        return r;
    }

    /** Every controller, listed the way the typed API listed them before: the subsystems, then each one's. */
    static int twoLevelDiscovery(int n) {
        int r = 0;
        RaidSystem s = session();
        for (int i = 0; i < n; i++) {
            for (com.kelvora.raid.api.RaidSubsystem sub : s.subsystems()) {
                r += sub.controllers().size();
            }
        }
        return r;
    }

    // Threads ---------------------------------------------------------------------

    /** Reads from {@code threads} threads, thread t on controller t of the machine. */
    static Scaling scaling(int threads) {
        RaidController[] controllers = new RaidController[threads];
        for (int t = 0; t < threads; t++) {
            controllers[t] = typed(t);
        }
        return new Scaling(controllers);
    }

    static int scaled(int n, Scaling s) {
        return s.run(n);
    }

    // Java heap -------------------------------------------------------------------

    /** Bytes the calling thread allocated on the Java heap so far. */
    static long allocatedBytes() {
        return ((com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean())
                .getCurrentThreadAllocatedBytes();
    }

    static int typedController(int n, RaidController c) {
        int r = 0;
        for (int i = 0; i < n; i++) {
            ControllerInfo info = c.info();
            r += info.memory().sizeMib() + info.identity().serialNumber().length() + info.versions().firmware().build()
                    + info.ports().hotPlugWords().get(7).intValue();
        }
        return r;
    }
}
