/**
 * The RAID bridge's Java side: the peer classes of the native library
 * ({@link com.kelvora.raid}) and the typed API over them
 * ({@link com.kelvora.raid.api}). The typed API's decoders, record layouts
 * and native reads live in a package of their own that this module does not
 * export: they change with the bridge and are no part of the API.
 */
module com.kelvora.raid {
    exports com.kelvora.raid;
    exports com.kelvora.raid.api;
}
