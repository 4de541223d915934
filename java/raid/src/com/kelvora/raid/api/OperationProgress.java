package com.kelvora.raid.api;

import java.time.Duration;
import java.time.Instant;
import java.util.Optional;
import java.util.OptionalInt;

/**
 * The background operation running on an array.
 *
 * @param kind what runs
 * @param description what runs in words: "rebuild", "redundancy check", "synchronization",
 *        "initialization", "expansion" or "migration to RAID 6"
 * @param paused whether it is paused
 * @param percent its progress in percent, or null when it was not read (see {@link #progress()})
 * @param startTime when it started, or null when the library gives no time
 * @param timeToGo the time still to go estimated from its start and its progress, or null when it
 *        cannot be estimated (paused, no progress yet, no start time; see {@link #remaining()})
 */
public record OperationProgress(ActivityKind kind, String description, boolean paused, Integer percent,
        Instant startTime, Duration timeToGo) {
    /**
     * Its progress in percent, when it was read.
     *
     * @return {@link #percent()}, empty when it is null
     */
    public OptionalInt progress() {
        return percent == null ? OptionalInt.empty() : OptionalInt.of(percent);
    }

    /**
     * The time still to go, when it can be estimated.
     *
     * @return {@link #timeToGo()}, empty when it is null
     */
    public Optional<Duration> remaining() {
        return Optional.ofNullable(timeToGo);
    }
}
