package com.kelvora.raid.api;

/**
 * The background operation of a logical drive.
 *
 * @param kind what runs
 * @param state the state code of its progress record (0 when nothing runs)
 * @param startTime when it started, in seconds since 1970, or 0
 * @param lastResumeTime when it was last resumed, in seconds since 1970, or 0
 */
public record BackgroundActivity(ActivityKind kind, int state, long startTime, long lastResumeTime) {
}
