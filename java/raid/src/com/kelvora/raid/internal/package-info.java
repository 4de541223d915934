/**
 * What the typed API is made of and no caller uses: the bridge's typed reads,
 * the layouts of the records they answer (generated from the bridge's own),
 * bounds-checked reads of those records and their decoders. The module does
 * not export this package; on the class path it is reachable, but it changes
 * with the bridge without notice.
 */
package com.kelvora.raid.internal;
