package com.kelvora.raid.api;

import java.time.Duration;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.Set;
import java.util.concurrent.Executors;
import java.util.concurrent.Flow;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.SubmissionPublisher;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Health transitions and new events as they happen: the machine is looked
 * at every interval (the library tells nothing by itself) and each look
 * that changed something is published as a {@link HealthUpdate} to every
 * subscriber. All the watches of a process look from one shared scheduler
 * thread, however many controllers and watches there are; updates are
 * handed to subscribers on the common fork-join pool, each subscriber's in
 * order, so that a slow subscriber does not hold the looks up (it gets up
 * to {@link Flow#defaultBufferSize()} updates queued; beyond that a new
 * update is dropped for it and {@link #dropped()} counts it). Every
 * subscriber's first update has every finding as appeared: the first look's,
 * or, for one that subscribes after a look has ended, the latest look's
 * health (without the events published before it subscribed); then it gets
 * every update that changed something, none twice and none missed.
 *
 * <pre>{@code
 * try (RaidSystem raid = RaidSystem.open();
 *      HealthWatch watch = HealthWatch.start(raid, Duration.ofSeconds(60), HealthLimits.DEFAULTS, Map.of())) {
 *     watch.subscribe(HealthWatch.listener(u -> u.appeared().forEach(f -> System.out.println(f.reason()))));
 *     ...
 * }
 * }</pre>
 */
public final class HealthWatch implements Flow.Publisher<HealthUpdate>, AutoCloseable {
    private static final ScheduledExecutorService SCHEDULER = Executors.newSingleThreadScheduledExecutor(r -> {
        Thread t = new Thread(r, "raid-health-watch");
        t.setDaemon(true);
        return t;
    });

    private final RaidSystem raid;
    private final HealthLimits limits;
    private final Map<Integer, EventPosition> positions = new HashMap<>();
    private final ScheduledFuture<?> task;
    private volatile Health latest;
    private final AtomicLong dropped = new AtomicLong();
    private Health previous;

    /**
     * Guards the subscribers and what was published to them, so that a
     * subscriber added while a look ends gets either that look's update or the
     * health it found as its first, never neither nor both.
     */
    private final Object subscribers = new Object();
    /** One publisher per subscriber, each with the subscriber's own queue. */
    private final List<SubmissionPublisher<HealthUpdate>> publishers = new ArrayList<>();
    /** Why the watch ended, or null while it runs or once it was closed. */
    private Throwable failure;
    private boolean closed;

    private HealthWatch(RaidSystem raid, Duration interval, HealthLimits limits, Map<Integer, EventPosition> from) {
        this.raid = raid;
        this.limits = limits;
        positions.putAll(from);
        long millis = Math.max(1, interval.toMillis());
        task = SCHEDULER.scheduleWithFixedDelay(this::look, 0, millis, TimeUnit.MILLISECONDS);
    }

    /**
     * Starts watching: the first look is made at once, then one every interval.
     *
     * @param raid the open session
     * @param interval the time between the end of one look and the start of the next (at least 1 ms)
     * @param limits the limits sensor readings are judged against
     * @param from per controller index, the event position to report events after; a controller not
     *        named gets the events logged after the first look only
     * @return the watch; {@link #close()} stops it
     */
    public static HealthWatch start(RaidSystem raid, Duration interval, HealthLimits limits,
            Map<Integer, EventPosition> from) {
        return new HealthWatch(raid, interval, limits, from);
    }

    /**
     * A subscriber that asks for every update and hands each to {@code listener}.
     *
     * @param listener what to do with an update
     * @return the subscriber
     */
    public static Flow.Subscriber<HealthUpdate> listener(java.util.function.Consumer<HealthUpdate> listener) {
        return new Flow.Subscriber<>() {
            @Override
            public void onSubscribe(Flow.Subscription s) {
                s.request(Long.MAX_VALUE);
            }

            @Override
            public void onNext(HealthUpdate item) {
                listener.accept(item);
            }

            @Override
            public void onError(Throwable t) {
                // the watch ended: its session was closed
            }

            @Override
            public void onComplete() {
                // the watch was closed
            }
        };
    }

    @Override
    public void subscribe(Flow.Subscriber<? super HealthUpdate> subscriber) {
        SubmissionPublisher<HealthUpdate> own = new SubmissionPublisher<>();
        synchronized (subscribers) {
            own.subscribe(subscriber);
            if (failure != null) {
                own.closeExceptionally(failure);
            } else if (closed) {
                own.close();
            } else {
                Health seen = previous;
                if (seen != null) {
                    offer(own, transitions(null, seen, Map.of()));
                }
                publishers.add(own);
            }
        }
    }

    private void offer(SubmissionPublisher<HealthUpdate> to, HealthUpdate update) {
        to.offer(update, (s, item) -> {
            dropped.incrementAndGet();
            return false;
        });
    }

    /** Ends every subscriber's stream, with {@code why} as its error, or completed when null. */
    private void end(Throwable why) {
        synchronized (subscribers) {
            if (closed || failure != null) {
                return;
            }
            if (why == null) {
                closed = true;
            } else {
                failure = why;
            }
            for (SubmissionPublisher<HealthUpdate> p : publishers) {
                if (why == null) {
                    p.close();
                } else {
                    p.closeExceptionally(why);
                }
            }
            publishers.clear();
        }
    }

    /**
     * The health the latest look found.
     *
     * @return it, empty before the first look has ended
     */
    public Optional<Health> latest() {
        return Optional.ofNullable(latest);
    }

    /**
     * How many updates were dropped for subscribers that did not keep up.
     *
     * @return the count
     */
    public long dropped() {
        return dropped.get();
    }

    private void look() {
        Health now;
        try {
            now = Health.judge(MachineReading.read(raid), limits);
        } catch (IllegalStateException sessionClosed) {
            task.cancel(false);
            end(sessionClosed);
            return;
        } catch (RuntimeException | LinkageError e) {
            task.cancel(false);
            end(e);
            return;
        }
        Map<Integer, EventBatch> events = new HashMap<>();
        for (ControllerReading c : now.reading().controllers()) {
            if (c.events().isEmpty()) {
                continue;
            }
            EventPosition since = positions.get(c.index());
            EventBatch batch = since == null
                    ? new EventBatch(List.of(), EventPosition.after(c.events().get()), false)
                    : since.next(c.events().get());
            positions.put(c.index(), batch.position());
            events.put(c.index(), batch);
        }
        HealthUpdate update = transitions(previous, now, events);
        synchronized (subscribers) {
            boolean first = previous == null;
            previous = now;
            latest = now;
            // a subscriber that cancelled is let go
            publishers.removeIf(p -> !p.hasSubscribers());
            if (first || update.changed()) {
                for (SubmissionPublisher<HealthUpdate> p : publishers) {
                    offer(p, update);
                }
            }
        }
    }

    /**
     * The transitions from one health to the next, by finding key.
     *
     * @param before the health of the look before, null at the first look
     * @param after the health now
     * @param events the new events per controller
     * @return the update
     */
    static HealthUpdate transitions(Health before, Health after, Map<Integer, EventBatch> events) {
        Set<String> was = new HashSet<>();
        if (before != null) {
            before.findings().forEach(f -> was.add(f.key()));
        }
        Set<String> is = new HashSet<>();
        after.findings().forEach(f -> is.add(f.key()));
        List<Finding> appeared = new ArrayList<>();
        for (Finding f : after.findings()) {
            if (!was.contains(f.key())) {
                appeared.add(f);
            }
        }
        List<Finding> cleared = new ArrayList<>();
        if (before != null) {
            for (Finding f : before.findings()) {
                if (!is.contains(f.key())) {
                    cleared.add(f);
                }
            }
        }
        return new HealthUpdate(after, appeared, cleared, events);
    }

    /** Stops the looks; subscribers are completed once what was published has been handed over. */
    @Override
    public void close() {
        task.cancel(false);
        end(null);
    }
}
