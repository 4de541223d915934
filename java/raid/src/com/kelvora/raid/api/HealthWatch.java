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

/**
 * Health transitions and new events as they happen: the machine is looked
 * at every interval (the library tells nothing by itself) and each look
 * that changed something is published as a {@link HealthUpdate} to every
 * subscriber. All the watches of a process look from one shared scheduler
 * thread, however many controllers and watches there are; updates are
 * handed to subscribers on the common fork-join pool, each subscriber's in
 * order, so that a slow subscriber does not hold the looks up (it gets up
 * to {@link Flow#defaultBufferSize()} updates queued; beyond that a new
 * update is dropped for it and {@link #dropped()} counts it). The first
 * look is always published, with every finding as appeared.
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
    private final SubmissionPublisher<HealthUpdate> publisher = new SubmissionPublisher<>();
    private final Map<Integer, EventPosition> positions = new HashMap<>();
    private final ScheduledFuture<?> task;
    private volatile Health latest;
    private volatile long dropped;
    private Health previous;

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
        publisher.subscribe(subscriber);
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
        return dropped;
    }

    private void look() {
        Health now;
        try {
            now = Health.judge(MachineReading.read(raid), limits);
        } catch (IllegalStateException closed) {
            task.cancel(false);
            publisher.closeExceptionally(closed);
            return;
        } catch (RuntimeException | LinkageError e) {
            task.cancel(false);
            publisher.closeExceptionally(e);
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
        boolean first = previous == null;
        previous = now;
        latest = now;
        if (first || update.changed()) {
            publisher.offer(update, (s, item) -> {
                dropped++;
                return false;
            });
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
        publisher.close();
    }
}
