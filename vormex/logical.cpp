// Logical drives: arrays, their settings and background operations.
#include "vormex/library.h"

extern "C" i2_status VORMEX_CALL i2_getLogDrvInfo(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getLogDrvInfo); }
extern "C" i2_status VORMEX_CALL i2_getLogDrvSettings(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getLogDrvSettings); }
extern "C" i2_status VORMEX_CALL i2_setLogDrvSettings(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setLogDrvSettings); }
extern "C" i2_status VORMEX_CALL i2_getRebuildProgress(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getRebuildProgress); }
extern "C" i2_status VORMEX_CALL i2_getRedundancyCheckProgress(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getRedundancyCheckProgress); }
extern "C" i2_status VORMEX_CALL i2_getMigrationProgress(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getMigrationProgress); }
extern "C" i2_status VORMEX_CALL i2_getLogDrvInitProgress(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getLogDrvInitProgress); }
extern "C" i2_status VORMEX_CALL i2_addHBAArray(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_addHBAArray); }
extern "C" i2_status VORMEX_CALL i2_delDiskArray(uint16_t, uint16_t, uint32_t, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_delDiskArray); }
extern "C" i2_status VORMEX_CALL i2_migrateHBAArray(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_migrateHBAArray); }
extern "C" i2_status VORMEX_CALL i2_startRedundancyCheck(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_startRedundancyCheck); }
extern "C" i2_status VORMEX_CALL i2_pauseRedundancyCheck(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_pauseRedundancyCheck); }
extern "C" i2_status VORMEX_CALL i2_resumeRedundancyCheck(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_resumeRedundancyCheck); }
extern "C" i2_status VORMEX_CALL i2_stopRedundancyCheck(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_stopRedundancyCheck); }
extern "C" i2_status VORMEX_CALL i2_startHBARebuildExtent(uint16_t, uint16_t, uint32_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_startHBARebuildExtent); }
extern "C" i2_status VORMEX_CALL i2_pauseRebuild(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_pauseRebuild); }
extern "C" i2_status VORMEX_CALL i2_resumeRebuild(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_resumeRebuild); }
extern "C" i2_status VORMEX_CALL i2_stopRebuild(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_stopRebuild); }
extern "C" i2_status VORMEX_CALL i2_restartRebuild(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_restartRebuild); }
extern "C" i2_status VORMEX_CALL i2_PauseMigration(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_PauseMigration); }
extern "C" i2_status VORMEX_CALL i2_ResumeMigration(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_ResumeMigration); }
extern "C" i2_status VORMEX_CALL i2_startLogDrvInit(uint16_t, uint16_t, uint32_t, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_startLogDrvInit); }
extern "C" i2_status VORMEX_CALL i2_pauseLogDrvInit(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_pauseLogDrvInit); }
extern "C" i2_status VORMEX_CALL i2_resumeLogDrvInit(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_resumeLogDrvInit); }
extern "C" i2_status VORMEX_CALL i2_stopLogDrvInit(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_stopLogDrvInit); }
extern "C" i2_status VORMEX_CALL i2_activateLogDrv(uint16_t, uint16_t, uint32_t, uint16_t) { return vx::unmodelled(vx::Fn::i2_activateLogDrv); }
extern "C" i2_status VORMEX_CALL i2_locateLogDrv(uint16_t, uint16_t, uint32_t, uint16_t, uint32_t) { return vx::unmodelled(vx::Fn::i2_locateLogDrv); }
