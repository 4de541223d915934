package com.kelvora.raid.api;

import com.kelvora.raid.Controller;
import com.kelvora.raid.ResultCode;
import java.util.ArrayList;
import java.util.List;

/** What the handles share: result codes made exceptions, and listings. */
final class Actions {
    private Actions() {
    }

    static void check(int code, String what) {
        check(code, null, what);
    }

    /** Throws for a code other than success that the peer method {@code method} answered. */
    static void check(int code, String method, String what) {
        if (code != ResultCode.SUCCESS) {
            RaidException e = new RaidException(code, method, what);
            System.getLogger("com.kelvora.raid.api").log(System.Logger.Level.DEBUG, e.getMessage());
            throw e;
        }
    }

    /** The numbers the controller lists for a kind of child ("LD", "PD", "EC"). */
    static List<Integer> children(int controller, String kind, String what) {
        List<String> ids = new ArrayList<>();
        check(Controller.apiDiscover(null, Integer.toString(controller), kind, ids), "Controller.apiDiscover",
                "listing the " + what);
        List<Integer> out = new ArrayList<>(ids.size());
        for (String id : ids) {
            out.add(Integer.parseInt(id.trim()));
        }
        return out;
    }
}
