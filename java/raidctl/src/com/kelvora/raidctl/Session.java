package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

import com.kelvora.raid.Host;
import com.kelvora.raid.ResultCode;
import com.kelvora.raid.Subsystem;

import picocli.CommandLine;

/**
 * An open library session: {@link Host#apiInitiate()} on open,
 * {@link Host#apiFinalize()} on close. Use with try-with-resources.
 */
final class Session implements AutoCloseable {
    private Session() {
    }

    /** Opens the library session, or throws when the library does not start. */
    static Session open() {
        int code;
        try {
            Host.requireBridge();
            code = Host.apiInitiate();
        } catch (LinkageError missing) {
            throw new BridgeFailure(missing.getMessage());
        }
        BridgeFailure.check("cannot open the RAID library session", code);
        return new Session();
    }

    /** The subsystem numbers of this machine, as decimal text. */
    List<String> subsystems() {
        return listSubsystems();
    }

    private static List<String> listSubsystems() {
        List<String> subsystems = new ArrayList<>();
        BridgeFailure.check("cannot list the RAID subsystems", Host.apiDiscover(subsystems));
        return subsystems;
    }

    /**
     * The controllers of this machine in index order, each with its
     * subsystem number. A subsystem whose controllers cannot be listed
     * contributes none.
     */
    Map<String, String> controllers() {
        return listControllers();
    }

    /** {@link #controllers()} for code that runs inside a session opened elsewhere. */
    static Map<String, String> listControllers() {
        Map<String, String> found = new TreeMap<>(ShowCommand.NUMERIC);
        for (String subsystem : listSubsystems()) {
            List<String> controllers = new ArrayList<>();
            if (Subsystem.apiDiscover(subsystem, controllers) != ResultCode.SUCCESS) {
                continue;
            }
            for (String controller : controllers) {
                found.putIfAbsent(controller, subsystem);
            }
        }
        return found;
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
            String subsystem = all.get(controller);
            if (subsystem == null) {
                throw new CommandLine.ParameterException(cli, "no controller " + controller + " on this machine"
                        + (all.isEmpty() ? "" : " (controllers: " + String.join(", ", all.keySet()) + ")"));
            }
            chosen.put(controller, subsystem);
        }
        return chosen;
    }

    @Override
    public void close() {
        BridgeFailure.check("closing the RAID library session failed", Host.apiFinalize());
    }
}
