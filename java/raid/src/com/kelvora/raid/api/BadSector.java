package com.kelvora.raid.api;

/**
 * One entry of a drive's bad-sector log.
 *
 * @param lba the sector
 * @param count the entry's count word
 * @param status the entry's status word
 * @param flags the entry's flag word
 */
public record BadSector(long lba, int count, int status, int flags) {
}
