package com.kelvora.raid.api;

import com.kelvora.raid.Host;
import com.kelvora.raid.ResultCode;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * A session with the RAID library: the machine's subsystems and controllers.
 *
 * <p>The library has one session per process: the first {@link #open()}
 * initialises it and the last {@link #close()} of the sessions open
 * finalises it, as the peer class {@code Host} does. Everything read is an
 * immutable snapshot, and every method may be called from any thread at once.
 *
 * <pre>{@code
 * try (RaidSystem raid = RaidSystem.open()) {
 *     for (RaidController c : raid.controllers()) {
 *         System.out.println(c.info().modelName());
 *     }
 * }
 * }</pre>
 */
public final class RaidSystem implements AutoCloseable {
    /** Guards {@link #sessions}, the sessions open in this process. */
    private static final Object LOCK = new Object();
    private static int sessions;

    private final AtomicBoolean open = new AtomicBoolean(true);

    private RaidSystem() {
    }

    /**
     * Opens the library session.
     *
     * @return the session
     * @throws RaidException code 1 when the library failed to initialise
     */
    public static RaidSystem open() {
        synchronized (LOCK) {
            if (sessions == 0) {
                int code = Host.apiInitiate();
                if (code != ResultCode.SUCCESS) {
                    throw new RaidException(code, "opening the RAID library");
                }
            }
            sessions++;
            return new RaidSystem();
        }
    }

    /**
     * The subsystems: the controllers grouped by model, in the library's order.
     *
     * @return the subsystems
     * @throws RaidException when the controllers could not be enumerated
     */
    public List<RaidSubsystem> subsystems() {
        checkOpen();
        List<String> numbers = new ArrayList<>();
        int code = Host.apiDiscover(numbers);
        if (code != ResultCode.SUCCESS) {
            throw new RaidException(code, "listing the subsystems");
        }
        List<RaidSubsystem> out = new ArrayList<>(numbers.size());
        for (String n : numbers) {
            out.add(new RaidSubsystem(this, Integer.parseUnsignedInt(n)));
        }
        return List.copyOf(out);
    }

    /**
     * Every controller of every subsystem.
     *
     * @return the controllers, subsystem by subsystem
     * @throws RaidException when the controllers could not be enumerated
     */
    public List<RaidController> controllers() {
        List<RaidController> out = new ArrayList<>();
        for (RaidSubsystem s : subsystems()) {
            out.addAll(s.controllers());
        }
        return List.copyOf(out);
    }

    void checkOpen() {
        if (!open.get()) {
            throw new IllegalStateException("the RAID session is closed");
        }
    }

    /**
     * Closes the session; later calls on it throw {@link IllegalStateException}.
     * The library is finalised when the last open session closes. Closing
     * twice does nothing.
     *
     * @throws RaidException with the library's status when it failed to finalise
     */
    @Override
    public void close() {
        if (!open.compareAndSet(true, false)) {
            return;
        }
        synchronized (LOCK) {
            if (--sessions == 0) {
                int status = Host.apiFinalize();
                if (status != ResultCode.SUCCESS) {
                    throw new RaidException(status, "closing the RAID library");
                }
            }
        }
    }
}
