package com.kelvora.raid.api;

/**
 * The progress of each kind of background operation of a logical drive, in
 * percent, as the library reports it after the wait it is given.
 *
 * @param redundancyCheck the redundancy check (and synchronisation)
 * @param rebuild the rebuild
 * @param migration the migration or expansion
 * @param initialization the initialisation
 */
public record ProgressReadings(int redundancyCheck, int rebuild, int migration, int initialization) {
}
