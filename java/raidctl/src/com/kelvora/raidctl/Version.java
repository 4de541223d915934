package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;

import com.kelvora.raid.Host;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raidctl.model.Documents;
import com.kelvora.raidctl.run.Run;

import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Spec;

/**
 * Reports the tool's version, the bridge's and the peer classes', the RAID
 * library's (the driver version its controllers report), and the Java
 * runtime it runs on.
 */
final class Version implements CommandLine.IVersionProvider {
    @Spec
    private CommandSpec spec;

    @Override
    public String[] getVersion() {
        if (spec != null) {
            return lines(Run.of(spec));
        }
        try (Run own = new Run(null, null)) {
            return lines(own);
        }
    }

    /** The version lines, the drivers read in {@code run}'s session. */
    static String[] lines(Run run) {
        String own = Version.class.getPackage().getImplementationVersion();
        List<String> lines = new ArrayList<>();
        lines.add("raidctl " + orUnknown(own));
        try {
            Host.requireBridge();
            lines.add("bridge " + Host.bridgeVersion() + ", peer classes " + orUnknown(Host.version()));
            lines.add(library(run));
        } catch (LinkageError missing) {
            lines.add("bridge not loaded: " + missing.getMessage());
        }
        lines.add("Java " + System.getProperty("java.version") + " (" + System.getProperty("java.vm.name") + ")");
        return lines.toArray(new String[0]);
    }

    /**
     * The versions as a document: the console's, the bridge's and the peer
     * classes' (null when the bridge did not load), the drivers the RAID
     * library's controllers report (null when it could not be read), and
     * the Java runtime's.
     */
    static Map<String, Object> document(Run run) {
        Map<String, Object> doc = Documents.document("version", null);
        Map<String, Object> v = new LinkedHashMap<>();
        v.put("raidctl", Version.class.getPackage().getImplementationVersion());
        List<String> drivers = null;
        try {
            Host.requireBridge();
            v.put("bridge", Host.bridgeVersion());
            v.put("peer_classes", Host.version());
            v.put("simulator", Host.simulatorVersion());
            drivers = drivers(run);
        } catch (LinkageError missing) {
            v.put("bridge", null);
            v.put("peer_classes", null);
            v.put("simulator", null);
            doc.put("error", Documents.error("bridge", -1, missing.getMessage(), 0));
        } catch (RuntimeException unread) {
            doc.put("error", Documents.error("RAID library", -1, unread.getMessage(), 0));
        }
        v.put("drivers", drivers);
        v.put("java", System.getProperty("java.version"));
        v.put("java_vm", System.getProperty("java.vm.name"));
        doc.put("version", v);
        return doc;
    }

    /** The driver versions the controllers report, each once, in order. */
    private static List<String> drivers(Run run) {
        Set<String> drivers = new TreeSet<>();
        for (RaidController controller : run.session().controllers()) {
            drivers.add(controller.info().versions().driver().toString());
        }
        return new ArrayList<>(drivers);
    }

    /**
     * The RAID library's line: whether the machine is simulated, and the
     * driver versions its controllers report.
     */
    private static String library(Run run) {
        String simulator = Host.simulatorVersion();
        String prefix = simulator == null ? "RAID library: "
                : "RAID library: SIMULATED machine (the replacement RAID library " + simulator
                        + ", no real controllers); ";
        try {
            List<String> drivers = drivers(run);
            if (drivers.isEmpty()) {
                return prefix + "no controllers";
            }
            return prefix + "driver" + (drivers.size() > 1 ? "s " : " ") + String.join(", ", drivers);
        } catch (RuntimeException failed) {
            return prefix + "not read: " + failed.getMessage();
        }
    }

    private static String orUnknown(String version) {
        return version == null ? "(unknown: not run from its jar)" : version;
    }
}
