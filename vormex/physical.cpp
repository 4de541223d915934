// Physical drives, their extents, media patrol and the identify indicator.
#include "vormex/library.h"

extern "C" i2_status VORMEX_CALL i2_getPhyDrvInfo(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getPhyDrvInfo); }
extern "C" i2_status VORMEX_CALL i2_getPhyDrvSettings(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getPhyDrvSettings); }
extern "C" i2_status VORMEX_CALL i2_setPhyDrvSettings(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setPhyDrvSettings); }
extern "C" i2_status VORMEX_CALL i2_getHBAMediaPatrolProgress(uint16_t, uint16_t, uint32_t, void*, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getHBAMediaPatrolProgress); }
extern "C" i2_status VORMEX_CALL i2_startHBAMediaPatrol(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_startHBAMediaPatrol); }
extern "C" i2_status VORMEX_CALL i2_pauseHBAMediaPatrol(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_pauseHBAMediaPatrol); }
extern "C" i2_status VORMEX_CALL i2_resumeHBAMediaPatrol(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_resumeHBAMediaPatrol); }
extern "C" i2_status VORMEX_CALL i2_stopHBAMediaPatrol(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_stopHBAMediaPatrol); }
extern "C" i2_status VORMEX_CALL i2_removeHBADiskMDD(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_removeHBADiskMDD); }
extern "C" i2_status VORMEX_CALL i2_getPhyDrvLocateStatus(uint16_t, uint16_t, uint32_t, uint16_t, uint8_t*) { return vx::unmodelled(vx::Fn::i2_getPhyDrvLocateStatus); }
extern "C" i2_status VORMEX_CALL i2_locatePhyDrv(uint16_t, uint16_t, uint32_t, uint16_t, uint32_t) { return vx::unmodelled(vx::Fn::i2_locatePhyDrv); }
extern "C" i2_status VORMEX_CALL i2_stopLocatePhyDrv(uint16_t, uint16_t, uint32_t, uint16_t) { return vx::unmodelled(vx::Fn::i2_stopLocatePhyDrv); }
extern "C" i2_status VORMEX_CALL i2_getHBABSL(uint16_t, uint16_t, uint32_t, uint16_t, void*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getHBABSL); }
extern "C" i2_status VORMEX_CALL i2_getDataTransferSpeed(uint16_t, uint16_t, uint32_t, const char*, const char*, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_getDataTransferSpeed); }
extern "C" i2_status VORMEX_CALL i2_setDataTransferSpeed(uint16_t, uint16_t, uint32_t, const char*, const char*, uint32_t*, uint32_t) { return vx::unmodelled(vx::Fn::i2_setDataTransferSpeed); }
extern "C" i2_status VORMEX_CALL i2_spareHBAExtent(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_spareHBAExtent); }
extern "C" i2_status VORMEX_CALL i2_addHBAExtentToArray(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_addHBAExtentToArray); }
extern "C" i2_status VORMEX_CALL i2_freeHBAExtent(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_freeHBAExtent); }
extern "C" i2_status VORMEX_CALL i2_deleteHBAExtent(uint16_t, uint16_t, uint32_t, void*) { return vx::unmodelled(vx::Fn::i2_deleteHBAExtent); }
extern "C" i2_status VORMEX_CALL i2_splitHBAExtentEx(uint16_t, uint16_t, uint32_t, void*, uint64_t) { return vx::unmodelled(vx::Fn::i2_splitHBAExtentEx); }
