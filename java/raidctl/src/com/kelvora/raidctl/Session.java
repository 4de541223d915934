package com.kelvora.raidctl;

import java.util.ArrayList;
import java.util.List;

import com.kelvora.raid.Host;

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
            code = Host.apiInitiate();
        } catch (LinkageError missing) {
            throw new BridgeFailure("cannot load the native bridge (libraidbridge.so): " + missing.getMessage());
        }
        BridgeFailure.check("cannot open the RAID library session", code);
        return new Session();
    }

    /** The subsystem numbers of this machine, as decimal text. */
    List<String> subsystems() {
        List<String> subsystems = new ArrayList<>();
        BridgeFailure.check("cannot list the RAID subsystems", Host.apiDiscover(subsystems));
        return subsystems;
    }

    @Override
    public void close() {
        BridgeFailure.check("closing the RAID library session failed", Host.apiFinalize());
    }
}
