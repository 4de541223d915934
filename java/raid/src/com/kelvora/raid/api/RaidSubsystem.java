package com.kelvora.raid.api;

import com.kelvora.raid.ResultCode;
import com.kelvora.raid.Subsystem;
import java.util.ArrayList;
import java.util.Hashtable;
import java.util.List;

/** A group of controllers of one model, named by its subsystem number. */
public final class RaidSubsystem {
    private final RaidSystem system;
    private final int number;

    RaidSubsystem(RaidSystem system, int number) {
        this.system = system;
        this.number = number;
    }

    /**
     * The subsystem number: device id (rewritten for two models) plus the driver variant.
     *
     * @return the number, unsigned
     */
    public int number() {
        return number;
    }

    /**
     * The model name of the subsystem number.
     *
     * @return the name, or "Kelvora HBA" for a number not known
     */
    public String modelName() {
        return system.call(() -> {
            Hashtable<String, String> table = new Hashtable<>();
            table.put("modelName", "");
            int code = Subsystem.apiGetAttribute(text(), table);
            if (code != ResultCode.SUCCESS) {
                throw new RaidException(code, "Subsystem.apiGetAttribute", "subsystem " + text());
            }
            return table.get("modelName");
        });
    }

    /**
     * The name of the UI schema file for this model.
     *
     * @return the file name
     */
    public String uiSchema() {
        return system.call(() -> Subsystem.apiGetUISchema(text()));
    }

    /**
     * The controllers of this subsystem.
     *
     * @return the controllers, in the library's order
     * @throws RaidException code 3 when no controller is present
     */
    public List<RaidController> controllers() {
        return system.call(() -> {
            List<String> indexes = new ArrayList<>();
            int code = Subsystem.apiDiscover(text(), indexes);
            if (code != ResultCode.SUCCESS) {
                throw new RaidException(code, "Subsystem.apiDiscover", "controllers of subsystem " + text());
            }
            List<RaidController> out = new ArrayList<>(indexes.size());
            for (String i : indexes) {
                out.add(new RaidController(system, this, Integer.parseInt(i.trim())));
            }
            return List.copyOf(out);
        });
    }

    private String text() {
        return Integer.toUnsignedString(number);
    }

    @Override
    public String toString() {
        return "subsystem " + text();
    }
}
