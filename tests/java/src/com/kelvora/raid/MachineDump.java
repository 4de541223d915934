package com.kelvora.raid;

import java.util.List;

/**
 * Prints the answer of every call of {@link MachineCalls} on the machine the
 * library sees, one line per call: every attribute table of every object,
 * every list and text. Two machines that print the same are the same to a
 * caller of the peer classes. The capture and replay test compares a
 * captured machine with its replay this way.
 */
public final class MachineDump {
    private MachineDump() {
    }

    public static void main(String[] args) {
        int opened = Host.apiInitiate();
        if (opened != 0) {
            System.err.println("MachineDump: the session did not open: result code " + opened);
            System.exit(1);
        }
        List<MachineCalls.Call> calls = MachineCalls.of(Vocabulary.load());
        StringBuilder out = new StringBuilder();
        for (MachineCalls.Call call : calls) {
            out.append(call.name()).append(": ").append(call.run().get()).append('\n');
        }
        System.out.print(out);
        System.exit(Host.apiFinalize());
    }
}
