package com.kelvora.raid.api;

import com.kelvora.raid.Host;
import com.kelvora.raid.ResultCode;
import com.kelvora.raid.internal.Layout;
import com.kelvora.raid.internal.NativeReads;
import com.kelvora.raid.internal.RecordBytes;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLongArray;
import java.util.function.Supplier;

/**
 * A session with the RAID library: the machine's subsystems and controllers.
 *
 * <p>The library has one session per process: the first {@link #open()}
 * initialises it and the last {@link #close()} of the sessions open in the
 * JVM finalises it, whichever class loader loaded the classes of each (the
 * count is kept in the system property {@code com.kelvora.raid.api.sessions},
 * which nothing else should set). Code that opens the library through the
 * peer class {@code Host} as well keeps its own count. Everything read is an
 * immutable snapshot, and every method may be called from any thread at once.
 *
 * <h2>Changes from several threads</h2>
 *
 * <p>A change of settings ({@link Settings#apply()}) reads the object's
 * settings record, changes the values named and writes the record back, and
 * so do the actions that change part of a record. Inside one JVM these
 * read-modify-writes are serialised per object (a controller, a logical
 * drive, a physical drive with its extents), across every session and every
 * class loader: two threads that change different settings of one
 * controller at once both find their change. The RAID library itself knows
 * no transaction: another process that changes the same object between the
 * read and the write of a change (another management program, the console
 * {@code raidctl}) can still overwrite a value changed here, and a change
 * made here can overwrite one of its values. Read an object back when
 * another process may change it too.
 *
 * <h2>Closing</h2>
 *
 * <p>{@link #close()} waits for the calls of this session that are in
 * flight to finish; a call that starts on a closed session (or while it
 * closes) throws {@link IllegalStateException} and never reaches the
 * library.
 *
 * <pre>{@code
 * try (RaidSystem raid = RaidSystem.open()) {
 *     for (RaidController c : raid.controllers()) {
 *         System.out.println(c.info().identity().modelName());
 *     }
 * }
 * }</pre>
 */
public final class RaidSystem implements AutoCloseable {
    /**
     * The system property in which the count of sessions open in this JVM
     * is kept, where the classes of every class loader see it: the library
     * has one session per process, which the last session of the JVM to
     * close finalises, whichever loader opened it.
     */
    private static final String SESSIONS = "com.kelvora.raid.api.sessions";

    private final AtomicBoolean open = new AtomicBoolean(true);
    /** Set once {@link #close()} starts; no call enters after it. */
    private volatile boolean closing;
    /**
     * The calls of this session in flight, counted per stripe of threads
     * (a thread's stripe is fixed by its id), each stripe on a cache line
     * of its own: calls from many threads at once do not all write one
     * counter. A call leaves through the stripe it entered by, so no
     * stripe's count goes below the calls in flight in it, and
     * {@link #close()} waits until every stripe is empty.
     */
    private final AtomicLongArray inFlight = new AtomicLongArray(STRIPES * STRIPE_WIDTH);
    private static final int STRIPES = 32;
    /** Longs between two stripes: 128 bytes, two cache lines. */
    private static final int STRIPE_WIDTH = 16;

    private RaidSystem() {
    }

    /**
     * Makes sure the native bridge and the RAID library it needs are loaded,
     * and says why not when they are not: the error names the library
     * looked for, where it was looked for (the folder of the system property
     * {@code com.kelvora.raid.library.path}, or {@code java.library.path}),
     * the JVM's reason (the file missing, built for another architecture,
     * the RAID library {@code libvormex.so} it needs missing) and what to
     * do; its cause is the JVM's own error. Answers at once once the bridge
     * is loaded.
     *
     * @throws UnsatisfiedLinkError when the bridge is not loaded
     */
    public static void checkAvailability() {
        Host.requireBridge();
    }

    /**
     * Whether the native bridge is loaded, as {@link #checkAvailability()}
     * tells without the reason.
     *
     * @return true when it is
     */
    public static boolean isAvailable() {
        try {
            checkAvailability();
            return true;
        } catch (UnsatisfiedLinkError e) {
            return false;
        }
    }

    /**
     * Opens the library session.
     *
     * @return the session
     * @throws UnsatisfiedLinkError when the bridge is not loaded, with the
     *         reason {@link #checkAvailability()} gives
     * @throws RaidException code 1 when the library failed to initialise
     */
    public static RaidSystem open() {
        checkAvailability();
        synchronized (lockOf("the library session")) {
            int sessions = sessions();
            if (sessions == 0) {
                int code = Host.apiInitiate();
                if (code != ResultCode.SUCCESS) {
                    throw new RaidException(code, "Host.apiInitiate", "opening the RAID library");
                }
            }
            System.setProperty(SESSIONS, Integer.toString(sessions + 1));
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
        return call(() -> {
            List<String> numbers = new ArrayList<>();
            int code = Host.apiDiscover(numbers);
            if (code != ResultCode.SUCCESS) {
                throw new RaidException(code, "Host.apiDiscover", "listing the subsystems");
            }
            List<RaidSubsystem> out = new ArrayList<>(numbers.size());
            for (String n : numbers) {
                out.add(new RaidSubsystem(this, Integer.parseUnsignedInt(n)));
            }
            return List.copyOf(out);
        });
    }

    /**
     * Every controller of every subsystem.
     *
     * @return the controllers, subsystem by subsystem
     * @throws RaidException when the controllers could not be enumerated
     */
    public List<RaidController> controllers() {
        return call(() -> {
            // One pass over the controllers, grouped here by subsystem in the order the
            // subsystems are first met, each group in index order: what listing the
            // subsystems and then each one's controllers gives, without reading every
            // controller again for every subsystem.
            RecordBytes list = RecordBytes.of(NativeReads.controllers(), Layout.ControllerList.ENTRIES,
                    "the controller list");
            int code = list.i32(Layout.ControllerList.STATUS);
            if (code != ResultCode.SUCCESS) {
                throw new RaidException(code, "listing the subsystems");
            }
            long count = list.u32(Layout.ControllerList.COUNT);
            Map<Integer, List<RaidController>> groups = new LinkedHashMap<>();
            Map<Integer, RaidSubsystem> subsystems = new HashMap<>();
            for (long i = 0; i < count; i++) {
                int at = Math.toIntExact(Layout.ControllerList.ENTRIES + i * Layout.ControllerList.ENTRY_SIZE);
                int number = list.i32(at + Layout.ControllerList.NUMBER);
                int index = list.i32(at + Layout.ControllerList.INDEX);
                RaidSubsystem subsystem = subsystems.computeIfAbsent(number, n -> new RaidSubsystem(this, n));
                groups.computeIfAbsent(number, n -> new ArrayList<>())
                        .add(new RaidController(this, subsystem, index));
            }
            List<RaidController> out = new ArrayList<>();
            groups.values().forEach(out::addAll);
            return List.copyOf(out);
        });
    }

    /** The sessions open in this JVM; call holding the session lock. */
    private static int sessions() {
        try {
            return Math.max(Integer.parseInt(System.getProperty(SESSIONS, "0")), 0);
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    /**
     * Marks a call in flight; {@link #close()} waits for it to leave through
     * {@link #leave(int)}.
     *
     * @return the stripe the call is counted in, which it leaves by
     * @throws IllegalStateException when the session is closed or closing
     */
    int enter() {
        int stripe = ((int) Thread.currentThread().getId() & (STRIPES - 1)) * STRIPE_WIDTH;
        inFlight.getAndIncrement(stripe);
        if (closing) {
            leave(stripe);
            throw new IllegalStateException("the RAID session is closed");
        }
        return stripe;
    }

    void leave(int stripe) {
        if (inFlight.decrementAndGet(stripe) == 0 && closing) {
            synchronized (inFlight) {
                inFlight.notifyAll();
            }
        }
    }

    /** Whether no call of this session is in flight. */
    private boolean idle() {
        for (int i = 0; i < STRIPES * STRIPE_WIDTH; i += STRIPE_WIDTH) {
            if (inFlight.get(i) != 0) {
                return false;
            }
        }
        return true;
    }

    /** Runs a call of this session, counted as in flight while it runs. */
    <T> T call(Supplier<T> body) {
        int stripe = enter();
        try {
            return body.get();
        } finally {
            leave(stripe);
        }
    }

    /** Runs a call as {@link #call} does, without an answer. */
    void run(Runnable body) {
        int stripe = enter();
        try {
            body.run();
        } finally {
            leave(stripe);
        }
    }

    /**
     * Runs a change of one object's records as a call of this session,
     * holding the object's lock: the changes of one object are made one
     * at a time in this JVM.
     *
     * @param object what the change addresses, as {@link #lockOf} takes it
     */
    <T> T change(String object, Supplier<T> body) {
        int stripe = enter();
        try {
            synchronized (lockOf(object)) {
                return body.get();
            }
        } finally {
            leave(stripe);
        }
    }

    /**
     * The lock of one object, the same for every session and class loader
     * of the JVM: an interned string, which the JVM keeps once for all its
     * loaders. Nothing outside this package holds these strings.
     *
     * @param object the object, e.g. "controller 0", "controller 0 logical drive 3"
     * @return the lock
     */
    static Object lockOf(String object) {
        return ("com.kelvora.raid.api: changes of " + object).intern();
    }

    /**
     * Closes the session: calls that start from now on throw
     * {@link IllegalStateException}, and the calls of this session in
     * flight are waited for (an interrupt does not cut the wait short; it
     * is kept for the caller). The library is finalised when the last open
     * session closes. Closing twice does nothing.
     *
     * @throws RaidException with the library's status when it failed to finalise
     */
    @Override
    public void close() {
        if (!open.compareAndSet(true, false)) {
            return;
        }
        closing = true;
        boolean interrupted = false;
        synchronized (inFlight) {
            while (!idle()) {
                try {
                    inFlight.wait();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
        synchronized (lockOf("the library session")) {
            int sessions = Math.max(sessions() - 1, 0);
            System.setProperty(SESSIONS, Integer.toString(sessions));
            if (sessions == 0) {
                int status = Host.apiFinalize();
                if (status != ResultCode.SUCCESS) {
                    throw new RaidException(status, "Host.apiFinalize", "closing the RAID library");
                }
            }
        }
    }
}
