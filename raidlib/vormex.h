/* The RAID management library's functions, as the bridge calls them.
 *
 * Plain C calls (the caller cleans the stack); every function returns a
 * 32-bit status, 0 for success. Controller-scoped calls take the controller
 * index (0-based, in enumeration order) and then a 16-bit and a 32-bit zero.
 * Record buffers are passed with their size in bytes where the call has one;
 * their layouts are in raidlib/records.h.
 */
#ifndef RAIDLIB_VORMEX_H
#define RAIDLIB_VORMEX_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(VORMEX_BUILDING)
/* VORMEX_BUILDING belongs only in the build of the library itself, where it places these functions
   in the DLL's export table. */
#    define VORMEX_API __declspec(dllexport)
#  else
/* Callers take this branch, so the calls resolve through the import table of the program that
   links the library. */
#    define VORMEX_API __declspec(dllimport)
#  endif
/* The convention is fixed per function because a project may compile with another default; on
   32-bit x86 a mismatch would corrupt the stack pointer. 64-bit Windows ignores it. */
#  define VORMEX_CALL __cdecl
#else
/* Keeps the functions exported even when the library is compiled with -fvisibility=hidden. */
#  define VORMEX_API __attribute__((visibility("default")))
#  define VORMEX_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t i2_status;

/* Library session and enumeration. */
VORMEX_API i2_status VORMEX_CALL i2_initialize(void* initBlock);
/* No handle is passed here or to the other calls, so the session belongs to the loaded library
   rather than to one caller. */
VORMEX_API i2_status VORMEX_CALL i2_finalize(void);
VORMEX_API i2_status VORMEX_CALL i2_discover(uint32_t mode);
/* The count bounds the controller index: a count of 2 allows indexes 0 and 1. It is 32 bits wide
   while the index parameters are 16, so a loop over it narrows the value. */
VORMEX_API i2_status VORMEX_CALL i2_getNumberOfHBA(uint32_t* count);

/* Controller. */
VORMEX_API i2_status VORMEX_CALL i2_getControllerInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                      void* record, uint32_t size);
/* No size is passed, so the buffer must hold the whole driver_info record, 0x40 = 64 bytes. */
VORMEX_API i2_status VORMEX_CALL i2_getDriverInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* record);
/* Fill the query again before each call, since its first two words may come back changed. The
   settings record is 0x58 = 88 bytes. */
VORMEX_API i2_status VORMEX_CALL i2_getControllerSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                          void* record, uint32_t size);
/* Takes the whole record rather than single fields. Read it first, change the wanted bytes and
   pass the same buffer back, so that bytes such as Reserved49 keep their values. */
VORMEX_API i2_status VORMEX_CALL i2_setControllerSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* query,
                                                          void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getBuzzerStatus(uint16_t ctrl, uint16_t z16, uint32_t z32, uint8_t* flag,
                                                    uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_turnOnBuzzer(uint16_t ctrl, uint16_t z16, uint32_t z32);
VORMEX_API i2_status VORMEX_CALL i2_turnOffBuzzer(uint16_t ctrl, uint16_t z16, uint32_t z32);
/* The size is in bytes: 256 ids of 4 bytes make 1024. A full list has no closing 0, so a reader
   must also stop after 256 entries. */
VORMEX_API i2_status VORMEX_CALL i2_getIgnoreEventList(uint32_t* list, uint32_t size);
/* Id 0 can't serve as an entry, because 0 marks the end of the list that i2_getIgnoreEventList
   returns. */
VORMEX_API i2_status VORMEX_CALL i2_addIgnoreEvent(uint32_t eventId);
VORMEX_API i2_status VORMEX_CALL i2_removeIgnoreEvent(uint32_t eventId);
VORMEX_API i2_status VORMEX_CALL i2_getPortALPE(uint8_t port, uint32_t* value, uint32_t size);
/* The new value goes in by address, and the pointer is not const, so a constant has to be copied
   into a variable first. */
VORMEX_API i2_status VORMEX_CALL i2_setPortALPE(uint8_t port, uint32_t* value, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getPortHotPlug(uint8_t port, uint32_t* value, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_setPortHotPlug(uint8_t port, uint32_t* value, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getDataTransferSpeedTX(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                           uint32_t* value, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_setDataTransferSpeedTX(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                           uint32_t* value, uint32_t size);
/* A request for more than 51 events would not fit the buffer: 64 + 51 * 408 = 20872 bytes. 120
   events therefore take three reads, of 51, 51 and 18. */
VORMEX_API i2_status VORMEX_CALL i2_getHBAEvents(uint16_t ctrl, uint16_t z16, uint32_t z32, uint32_t* pair,
                                                 void* buffer, uint32_t size);

/* Enclosure and battery. */
VORMEX_API i2_status VORMEX_CALL i2_getEnclosureInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                     void* record, uint32_t size);
/* The six 8-byte sensor entries start at 0x44 and fill the record to its end: 68 + 48 = 116 =
   0x74. Each entry carries its own kind, so look at that before interpreting the reading. */
VORMEX_API i2_status VORMEX_CALL i2_getEnclosureStatus(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                       void* record, uint32_t size);
/* A raw temperature of 2981 means 298.1 K, about 25 degrees Celsius. A PresenceState of 0x81 means
   present with state 1, so mask bit 7 off before comparing states. */
VORMEX_API i2_status VORMEX_CALL i2_getBatteryInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                   void* record, uint32_t size);

/* Logical drives. */
VORMEX_API i2_status VORMEX_CALL i2_getLogDrvInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                  void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getLogDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size);
/* Write cache and read-ahead share CacheFlags: write-back with read-ahead is 4 | 2 = 6. To change
   one, clear only its own bits in a record read beforehand, or the other setting is lost. */
VORMEX_API i2_status VORMEX_CALL i2_setLogDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size);
/* The progress calls do not share a layout. Here the state is at 0x40 and the percentage at 0x42,
   so each answer needs its own record type. */
VORMEX_API i2_status VORMEX_CALL i2_getRebuildProgress(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                       void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getRedundancyCheckProgress(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                               void* target, void* record, uint32_t size);
/* Percent is 16 bits wide here and precedes the state, whereas the other progress records hold it
   in one byte. */
VORMEX_API i2_status VORMEX_CALL i2_getMigrationProgress(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                         void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getLogDrvInitProgress(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                          void* record, uint32_t size);
/* Without a size argument the full 0x870 = 2160 bytes must be supplied, even for a few drives: the
   0x70-byte head is followed by 256 entries of 8 bytes. */
VORMEX_API i2_status VORMEX_CALL i2_addHBAArray(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request);
/* Word order differs from logical_target: the One word comes first and the drive number second.
   Passing a logical_target here would swap the two. */
VORMEX_API i2_status VORMEX_CALL i2_delDiskArray(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request,
                                                 uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_migrateHBAArray(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request);
/* Kind is the low byte of the One word, both at offset 4. Writing One after Kind would overwrite
   the chosen kind. */
VORMEX_API i2_status VORMEX_CALL i2_startRedundancyCheck(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_pauseRedundancyCheck(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_resumeRedundancyCheck(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_stopRedundancyCheck(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
/* The count is in entries, not bytes: two rebuild_entry items of 16 bytes occupy 32 bytes. */
VORMEX_API i2_status VORMEX_CALL i2_startHBARebuildExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, uint32_t count,
                                                          void* entries);
VORMEX_API i2_status VORMEX_CALL i2_pauseRebuild(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_resumeRebuild(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_stopRebuild(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_restartRebuild(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
/* The capital P, like the R of i2_ResumeMigration, is part of the exported symbol. Names are
   matched case-sensitively, so changing it would break linking. */
VORMEX_API i2_status VORMEX_CALL i2_PauseMigration(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_ResumeMigration(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_startLogDrvInit(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request,
                                                    uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_pauseLogDrvInit(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request);
VORMEX_API i2_status VORMEX_CALL i2_resumeLogDrvInit(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request);
VORMEX_API i2_status VORMEX_CALL i2_stopLogDrvInit(uint16_t ctrl, uint16_t z16, uint32_t z32, void* request);
/* The drive number travels by value in 16 bits instead of in a target record. */
VORMEX_API i2_status VORMEX_CALL i2_activateLogDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t logicalDrive);
VORMEX_API i2_status VORMEX_CALL i2_locateLogDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t logicalDrive,
                                                 uint32_t reserved);

/* Physical drives and extents. */
VORMEX_API i2_status VORMEX_CALL i2_getPhyDrvInfo(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                  void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getPhyDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size);
/* The supported and enabled flags sit side by side in this record, so start from a record read
   with i2_getPhyDrvSettings and alter only the enabled bytes. */
VORMEX_API i2_status VORMEX_CALL i2_setPhyDrvSettings(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                      void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_getHBAMediaPatrolProgress(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                              void* target, void* record, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_startHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_pauseHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_resumeHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_stopHBAMediaPatrol(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_removeHBADiskMDD(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_getPhyDrvLocateStatus(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                          uint16_t drive, uint8_t* state);
VORMEX_API i2_status VORMEX_CALL i2_locatePhyDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive,
                                                 uint32_t reserved);
VORMEX_API i2_status VORMEX_CALL i2_stopLocatePhyDrv(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive);
/* Length counts the header: 96 means (96 - 64) / 16 = 2 entries. Each entry stores the high LBA
   word before the low one, so join them as high << 32 | low; a single little-endian 64-bit read
   would swap the halves. */
VORMEX_API i2_status VORMEX_CALL i2_getHBABSL(uint16_t ctrl, uint16_t z16, uint32_t z32, uint16_t drive,
                                              void* record, uint32_t size);
/* The drive is identified by its model and firmware text, not by number, so two drives with the
   same strings can't be told apart. Neither string has a length argument, so both need a
   terminator. */
VORMEX_API i2_status VORMEX_CALL i2_getDataTransferSpeed(uint16_t ctrl, uint16_t z16, uint32_t z32, const char* model,
                                                         const char* firmware, uint32_t* value, uint32_t size);
VORMEX_API i2_status VORMEX_CALL i2_setDataTransferSpeed(uint16_t ctrl, uint16_t z16, uint32_t z32, const char* model,
                                                         const char* firmware, uint32_t* value, uint32_t size);
/* Uses the 6-byte assignment of 16-bit words: extent 1, drive 2, logical drive 3 is stored as 01
   00 02 00 03 00. */
VORMEX_API i2_status VORMEX_CALL i2_spareHBAExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, void* assignment);
VORMEX_API i2_status VORMEX_CALL i2_addHBAExtentToArray(uint16_t ctrl, uint16_t z16, uint32_t z32,
                                                        void* assignment);
/* Expects the 8-byte extent_target with 32-bit words, extent before drive. The 16-bit assignment
   record is not interchangeable with it. */
VORMEX_API i2_status VORMEX_CALL i2_freeHBAExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_deleteHBAExtent(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target);
VORMEX_API i2_status VORMEX_CALL i2_splitHBAExtentEx(uint16_t ctrl, uint16_t z16, uint32_t z32, void* target,
                                                     uint64_t offset);

#ifdef __cplusplus
}
#endif

#endif /* RAIDLIB_VORMEX_H */
