/**
 * A typed Java API over the RAID bridge: controllers, arrays and drives as
 * immutable records and enums, changes as checked builders, failures as
 * {@link com.kelvora.raid.api.RaidException}.
 *
 * <p>{@link com.kelvora.raid.api.RaidSystem#open()} opens the library
 * session; from it come the subsystems and controllers, and from each
 * {@link com.kelvora.raid.api.RaidController} its battery, logical and
 * physical drives, enclosures and event log. A read is one call into the
 * bridge, which makes the library calls the peer read of the same object
 * makes and hands their records over in one array; the records are decoded
 * in Java, with offsets generated from the bridge's own record layouts, by
 * code in a package the module does not export. Changes go through the peer
 * classes' native methods, so the bridge's read-modify-write rules apply
 * unchanged; parameter texts are built in one place that no user text can
 * turn into another parameter.
 *
 * <p>Every class is safe to use from any number of threads, except the
 * settings builders and the {@link com.kelvora.raid.api.ArraySpec.Builder},
 * which are for one thread each.
 */
package com.kelvora.raid.api;
