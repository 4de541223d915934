package com.kelvora.raid.api;

import java.util.OptionalLong;

/**
 * The background operation running on an array.
 *
 * @param kind what runs
 * @param description what runs in words: "rebuild", "redundancy check", "synchronization",
 *        "initialization", "expansion" or "migration to RAID 6"
 * @param paused whether it is paused
 * @param percent its progress in percent, -1 when it was not read
 * @param startTime when it started, seconds since 1970, 0 when the library gives no time
 * @param secondsToGo the time still to go estimated from its start and its progress, empty
 *        when it cannot be estimated (paused, no progress yet, no start time)
 */
public record OperationProgress(ActivityKind kind, String description, boolean paused, int percent, long startTime,
        OptionalLong secondsToGo) {
}
