package com.kelvora.raid.api;

import java.time.Instant;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Optional;

/**
 * One read of the whole machine: every controller, in index order, with
 * what could not be read.
 *
 * @param time when the read was made
 * @param controllers the controllers read, by index
 * @param error why the controllers could not be listed, null when they could (see {@link #failure()})
 */
public record MachineReading(Instant time, List<ControllerReading> controllers, RaidException error) {
    /**
     * Keeps the list immutable.
     *
     * @param time when the read was made
     * @param controllers the controllers read
     * @param error why the controllers could not be listed, or null (see {@link #failure()})
     */
    public MachineReading {
        controllers = List.copyOf(controllers);
    }

    /**
     * Reads every controller of the session.
     *
     * @param raid the open session
     * @return the reading; a machine whose controllers cannot be listed is a reading with its failure
     */
    public static MachineReading read(RaidSystem raid) {
        Instant now = Instant.now();
        List<RaidController> all;
        try {
            all = new ArrayList<>(raid.controllers());
        } catch (RaidException e) {
            return new MachineReading(now, List.of(), e);
        }
        all.sort(Comparator.comparingInt(RaidController::index));
        return read(now, all);
    }

    /**
     * Reads the controllers given.
     *
     * @param controllers the controllers
     * @return the reading, the controllers in index order
     */
    public static MachineReading read(List<RaidController> controllers) {
        List<RaidController> all = new ArrayList<>(controllers);
        all.sort(Comparator.comparingInt(RaidController::index));
        return read(Instant.now(), all);
    }

    private static MachineReading read(Instant now, List<RaidController> all) {
        List<ControllerReading> out = new ArrayList<>(all.size());
        for (RaidController c : all) {
            out.add(ControllerReading.read(c));
        }
        return new MachineReading(now, out, null);
    }

    /**
     * {@link #error()}, when it is not null.
     *
     * @return the value, or empty
     */
    public Optional<RaidException> failure() {
        return Optional.ofNullable(error);
    }
}
