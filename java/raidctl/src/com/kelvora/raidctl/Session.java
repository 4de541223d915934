package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

import com.kelvora.raid.Host;
import com.kelvora.raid.api.RaidController;
import com.kelvora.raid.api.RaidException;
import com.kelvora.raid.api.RaidSubsystem;
import com.kelvora.raid.api.RaidSystem;

import picocli.CommandLine;

/**
 * An open library session, a {@link RaidSystem} the console reads through;
 * the peer classes work inside it too. Use with try-with-resources.
 */
final class Session implements AutoCloseable {
    private final RaidSystem raid;

    private Session(RaidSystem raid) {
        this.raid = raid;
    }

    /** Opens the library session, or throws when the library does not start. */
    static Session open() {
        try {
            Host.requireBridge();
            return new Session(RaidSystem.open());
        } catch (LinkageError missing) {
            throw new BridgeFailure(missing.getMessage());
        } catch (RaidException e) {
            throw new BridgeFailure("cannot open the RAID library session", e.code());
        }
    }

    /** The typed view of the session. */
    RaidSystem raid() {
        return raid;
    }

    /** The subsystems of this machine, in the library's order; throws when they cannot be listed. */
    List<RaidSubsystem> subsystemList() {
        try {
            return raid.subsystems();
        } catch (RaidException e) {
            throw new BridgeFailure("cannot list the RAID subsystems", e.code());
        }
    }

    /** The subsystem numbers of this machine, as decimal text. */
    List<String> subsystems() {
        List<String> out = new ArrayList<>();
        subsystemList().forEach(s -> out.add(Integer.toUnsignedString(s.number())));
        return out;
    }

    /**
     * The controllers of this machine in index order. A subsystem whose
     * controllers cannot be listed contributes none.
     */
    List<RaidController> controllerList() {
        List<RaidController> found = new ArrayList<>();
        for (RaidSubsystem subsystem : subsystemList()) {
            try {
                for (RaidController c : subsystem.controllers()) {
                    if (found.stream().noneMatch(f -> f.index() == c.index())) {
                        found.add(c);
                    }
                }
            } catch (RaidException unlisted) {
                // a subsystem without listable controllers has none to show
            }
        }
        found.sort(Comparator.comparingInt(RaidController::index));
        return found;
    }

    /**
     * The controllers of this machine in index order, each with its
     * subsystem number. A subsystem whose controllers cannot be listed
     * contributes none.
     */
    Map<String, String> controllers() {
        Map<String, String> found = new TreeMap<>(ShowCommand.NUMERIC);
        for (RaidController c : controllerList()) {
            found.put(Integer.toString(c.index()), Integer.toUnsignedString(c.subsystem().number()));
        }
        return found;
    }

    /** {@link #controllers()} for code that runs inside a session opened elsewhere. */
    static Map<String, String> listControllers() {
        try (Session nested = open()) {
            return nested.controllers();
        }
    }

    /**
     * The controllers a command names, in the order given, each with its
     * subsystem number; all of them when none is named. A controller this
     * machine does not have is a usage error.
     */
    Map<String, String> controllers(List<String> wanted, CommandLine cli) {
        Map<String, String> all = controllers();
        if (wanted == null || wanted.isEmpty()) {
            return all;
        }
        Map<String, String> chosen = new LinkedHashMap<>();
        for (String controller : wanted) {
            String subsystem = all.get(Ids.show(controller.trim()));
            if (subsystem == null) {
                throw new CommandLine.ParameterException(cli, "no controller " + controller + " on this machine"
                        + (all.isEmpty() ? "" : " (controllers: " + String.join(", ", all.keySet()) + ")"));
            }
            chosen.put(controller, subsystem);
        }
        return chosen;
    }

    /** The controller with this index, or null when the machine has none such. */
    RaidController controller(String index) {
        for (RaidController c : controllerList()) {
            if (Integer.toString(c.index()).equals(Ids.show(index.trim()))) {
                return c;
            }
        }
        return null;
    }

    /**
     * The controller named, or every controller when none is named.
     *
     * @throws CommandLine.ParameterException (a usage error) when the machine has no such controller
     */
    List<RaidController> controllers(CommandLine cli, String index) {
        if (index == null) {
            return controllerList();
        }
        RaidController named = controller(index);
        if (named == null) {
            throw new CommandLine.ParameterException(cli, "no controller " + index + " on this machine");
        }
        return List.of(named);
    }

    @Override
    public void close() {
        try {
            raid.close();
        } catch (RaidException e) {
            throw new BridgeFailure("closing the RAID library session failed", e.code());
        }
    }
}
