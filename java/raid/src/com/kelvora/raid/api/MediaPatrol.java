package com.kelvora.raid.api;

/**
 * The media patrol of a drive.
 *
 * @param state the library's patrol state, 1 to 4, or 0 for any other
 * @param progress the progress as the library gives it
 * @param startTime when it started, in seconds since 1970, or 0
 * @param lastResumeTime when it was last resumed, in seconds since 1970, or 0
 * @param watermark how far it has come, as the library gives it
 * @param loops the loops completed
 * @param errors the errors found
 */
public record MediaPatrol(int state, int progress, long startTime, long lastResumeTime, long watermark, int loops,
        int errors) {
}
