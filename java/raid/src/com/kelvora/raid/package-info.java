/**
 * Java peers of the native RAID bridge {@code libraidbridge.so}.
 *
 * <p>Each class stands for one kind of object (host, subsystem, controller,
 * logical drive, physical drive, extent, enclosure, battery) and offers only
 * static native methods. Objects are named by decimal text: subsystem
 * numbers ("33537"), controller indexes ("0") and three-digit identifiers
 * ("000", "001"...). Attribute tables are {@link java.util.Dictionary}
 * instances whose values the bridge replaces; lists are
 * {@link java.util.Collection} instances the bridge adds to.
 *
 * <p>Methods answer a result code, 0 for success; {@link com.kelvora.raid.ResultCode}
 * turns a code into words. A {@code null} argument that a method reads throws
 * {@link java.lang.NullPointerException} naming that argument, and an exception
 * thrown by the caller's table or list comes back out of the native call.
 * When native memory runs out a method throws {@link java.lang.OutOfMemoryError};
 * any other fault inside the native code throws {@link java.lang.RuntimeException}.
 * Call {@link com.kelvora.raid.Host#apiInitiate()} first and
 * {@link com.kelvora.raid.Host#apiFinalize()} last.
 */
package com.kelvora.raid;
