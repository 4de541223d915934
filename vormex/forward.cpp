// Loading the maker's library named by VORMEX_FORWARD, and the parameters of
// every function as the capture records them.
#include "vormex/forward.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include "raidlib/records.h"
#include "vormex/terminal_text.h"
#include "vormex_control.h"

namespace vx::forward {

namespace {

using namespace raidlib;

constexpr Param scalar(const char* name) { return {name, Kind::kScalar, 0, -1, false, false}; }
// A buffer of a fixed size that the library reads, or may also write back,
// or only writes (what it held before does not matter).
constexpr Param in(const char* name, std::uint32_t size) { return {name, Kind::kRecord, size, -1, false, true}; }
constexpr Param inout(const char* name, std::uint32_t size) { return {name, Kind::kRecord, size, -1, true, true}; }
constexpr Param out(const char* name, std::uint32_t size) { return {name, Kind::kRecord, size, -1, true, false}; }
// A buffer whose size is argument `arg`.
constexpr Param sizedIn(const char* name, std::int8_t arg) { return {name, Kind::kRecord, 0, arg, false, true}; }
constexpr Param sizedOut(const char* name, std::int8_t arg) { return {name, Kind::kRecord, 0, arg, true, false}; }
constexpr Param text(const char* name) { return {name, Kind::kText, 0, -1, false, true}; }

// The controller-scoped prefix shared by most functions.
#define VX_CTRL scalar("ctrl"), scalar("z16"), scalar("z32")

// Queries of one record about one object: target, record, size.
constexpr Param kTargetQuery4[] = {VX_CTRL, in("target", enclosure_target::kSize), sizedOut("record", 5),
                                   scalar("size")};
constexpr Param kTargetQuery8[] = {VX_CTRL, in("target", 8), sizedOut("record", 5), scalar("size")};
constexpr Param kTargetSet8[] = {VX_CTRL, in("target", 8), sizedIn("record", 5), scalar("size")};
constexpr Param kDriveQuery[] = {VX_CTRL, in("target", drive_query::kSize), sizedOut("record", 5), scalar("size")};
constexpr Param kDriveSet[] = {VX_CTRL, in("target", drive_query::kSize), sizedIn("record", 5), scalar("size")};
constexpr Param kControllerQuery[] = {VX_CTRL, inout("query", controller_query::kSize), sizedOut("record", 5),
                                      scalar("size")};
constexpr Param kControllerSet[] = {VX_CTRL, inout("query", controller_query::kSize), sizedIn("record", 5),
                                    scalar("size")};
constexpr Param kControllerOnly[] = {VX_CTRL};
constexpr Param kValueOut[] = {VX_CTRL, sizedOut("value", 4), scalar("size")};
constexpr Param kValueIn[] = {VX_CTRL, sizedIn("value", 4), scalar("size")};
constexpr Param kPortOut[] = {scalar("port"), sizedOut("value", 2), scalar("size")};
constexpr Param kPortIn[] = {scalar("port"), sizedIn("value", 2), scalar("size")};
constexpr Param kLogicalTarget[] = {VX_CTRL, in("target", logical_target::kSize)};
constexpr Param kInitTarget[] = {VX_CTRL, in("request", init_request::kSize)};
constexpr Param kPatrolTarget[] = {VX_CTRL, in("target", patrol_target::kSize)};
constexpr Param kExtentTarget[] = {VX_CTRL, in("target", extent_target::kSize)};
constexpr Param kAssignment[] = {VX_CTRL, in("assignment", extent_assignment::kSize)};
constexpr Param kLogicalNumber[] = {VX_CTRL, scalar("logicalDrive")};
constexpr Param kLogicalLocate[] = {VX_CTRL, scalar("logicalDrive"), scalar("reserved")};
constexpr Param kDriveNumber[] = {VX_CTRL, scalar("drive")};
constexpr Param kDriveLocate[] = {VX_CTRL, scalar("drive"), scalar("reserved")};
constexpr Param kEventId[] = {scalar("eventId")};
constexpr Param kSpeedOut[] = {VX_CTRL, text("model"), text("firmware"), sizedOut("value", 6), scalar("size")};
constexpr Param kSpeedIn[] = {VX_CTRL, text("model"), text("firmware"), sizedIn("value", 6), scalar("size")};

constexpr Param kInitialize[] = {in("initBlock", init_block::kSize)};
constexpr Param kDiscover[] = {scalar("mode")};
constexpr Param kCount[] = {out("count", 4)};
constexpr Param kDriverInfo[] = {VX_CTRL, out("record", driver_info::kSize)};
constexpr Param kBuzzer[] = {VX_CTRL, sizedOut("flag", 4), scalar("size")};
constexpr Param kIgnoreList[] = {sizedOut("list", 1), scalar("size")};
constexpr Param kEvents[] = {VX_CTRL, inout("pair", 8), sizedOut("buffer", 5), scalar("size")};
constexpr Param kCreate[] = {VX_CTRL, in("request", array_create::kSize)};
constexpr Param kDelete[] = {VX_CTRL, sizedIn("request", 4), scalar("size")};
constexpr Param kMigrate[] = {VX_CTRL, in("request", migration_request::kSize)};
constexpr Param kRebuild[] = {VX_CTRL, scalar("count"),
                              {"entries", Kind::kEntries, rebuild_entry::kSize, 3, false, true}};
constexpr Param kInitStart[] = {VX_CTRL, sizedIn("request", 4), scalar("size")};
constexpr Param kPatrolProgress[] = {VX_CTRL, in("target", patrol_target::kSize), sizedOut("record", 5),
                                     scalar("size")};
constexpr Param kLocateStatus[] = {VX_CTRL, scalar("drive"), out("state", 1)};
constexpr Param kBadSectors[] = {VX_CTRL, scalar("drive"), sizedOut("record", 5), scalar("size")};
constexpr Param kSplit[] = {VX_CTRL, in("target", extent_target::kSize), scalar("offset")};
#undef VX_CTRL

template <std::size_t N>
constexpr Signature of(const Param (&params)[N]) {
  return Signature{params, N};
}

const std::array<Signature, kFunctionCount>& signatures() {
  static const std::array<Signature, kFunctionCount> table = [] {
    std::array<Signature, kFunctionCount> s{};
    auto set = [&](Fn fn, Signature sig) { s[static_cast<std::size_t>(fn)] = sig; };
    set(Fn::i2_initialize, of(kInitialize));
    set(Fn::i2_finalize, Signature{});
    set(Fn::i2_discover, of(kDiscover));
    set(Fn::i2_getNumberOfHBA, of(kCount));
    set(Fn::i2_getControllerInfo, of(kControllerQuery));
    set(Fn::i2_getDriverInfo, of(kDriverInfo));
    set(Fn::i2_getControllerSettings, of(kControllerQuery));
    set(Fn::i2_setControllerSettings, of(kControllerSet));
    set(Fn::i2_getBuzzerStatus, of(kBuzzer));
    set(Fn::i2_turnOnBuzzer, of(kControllerOnly));
    set(Fn::i2_turnOffBuzzer, of(kControllerOnly));
    set(Fn::i2_getIgnoreEventList, of(kIgnoreList));
    set(Fn::i2_addIgnoreEvent, of(kEventId));
    set(Fn::i2_removeIgnoreEvent, of(kEventId));
    set(Fn::i2_getPortALPE, of(kPortOut));
    set(Fn::i2_setPortALPE, of(kPortIn));
    set(Fn::i2_getPortHotPlug, of(kPortOut));
    set(Fn::i2_setPortHotPlug, of(kPortIn));
    set(Fn::i2_getDataTransferSpeedTX, of(kValueOut));
    set(Fn::i2_setDataTransferSpeedTX, of(kValueIn));
    set(Fn::i2_getHBAEvents, of(kEvents));
    set(Fn::i2_getEnclosureInfo, of(kTargetQuery4));
    set(Fn::i2_getEnclosureStatus, of(kTargetQuery4));
    set(Fn::i2_getBatteryInfo, of(kTargetQuery4));
    set(Fn::i2_getLogDrvInfo, of(kTargetQuery8));
    set(Fn::i2_getLogDrvSettings, of(kTargetQuery8));
    set(Fn::i2_setLogDrvSettings, of(kTargetSet8));
    set(Fn::i2_getRebuildProgress, of(kTargetQuery8));
    set(Fn::i2_getRedundancyCheckProgress, of(kTargetQuery8));
    set(Fn::i2_getMigrationProgress, of(kTargetQuery8));
    set(Fn::i2_getLogDrvInitProgress, of(kTargetQuery8));
    set(Fn::i2_addHBAArray, of(kCreate));
    set(Fn::i2_delDiskArray, of(kDelete));
    set(Fn::i2_migrateHBAArray, of(kMigrate));
    for (Fn fn : {Fn::i2_startRedundancyCheck, Fn::i2_pauseRedundancyCheck, Fn::i2_resumeRedundancyCheck,
                  Fn::i2_stopRedundancyCheck, Fn::i2_pauseRebuild, Fn::i2_resumeRebuild, Fn::i2_stopRebuild,
                  Fn::i2_restartRebuild, Fn::i2_PauseMigration, Fn::i2_ResumeMigration})
      set(fn, of(kLogicalTarget));
    set(Fn::i2_startHBARebuildExtent, of(kRebuild));
    set(Fn::i2_startLogDrvInit, of(kInitStart));
    for (Fn fn : {Fn::i2_pauseLogDrvInit, Fn::i2_resumeLogDrvInit, Fn::i2_stopLogDrvInit}) set(fn, of(kInitTarget));
    set(Fn::i2_activateLogDrv, of(kLogicalNumber));
    set(Fn::i2_locateLogDrv, of(kLogicalLocate));
    set(Fn::i2_getPhyDrvInfo, of(kDriveQuery));
    set(Fn::i2_getPhyDrvSettings, of(kDriveQuery));
    set(Fn::i2_setPhyDrvSettings, of(kDriveSet));
    set(Fn::i2_getHBAMediaPatrolProgress, of(kPatrolProgress));
    for (Fn fn : {Fn::i2_startHBAMediaPatrol, Fn::i2_pauseHBAMediaPatrol, Fn::i2_resumeHBAMediaPatrol,
                  Fn::i2_stopHBAMediaPatrol, Fn::i2_removeHBADiskMDD})
      set(fn, of(kPatrolTarget));
    set(Fn::i2_getPhyDrvLocateStatus, of(kLocateStatus));
    set(Fn::i2_locatePhyDrv, of(kDriveLocate));
    set(Fn::i2_stopLocatePhyDrv, of(kDriveNumber));
    set(Fn::i2_getHBABSL, of(kBadSectors));
    set(Fn::i2_getDataTransferSpeed, of(kSpeedOut));
    set(Fn::i2_setDataTransferSpeed, of(kSpeedIn));
    set(Fn::i2_spareHBAExtent, of(kAssignment));
    set(Fn::i2_addHBAExtentToArray, of(kAssignment));
    set(Fn::i2_freeHBAExtent, of(kExtentTarget));
    set(Fn::i2_deleteHBAExtent, of(kExtentTarget));
    set(Fn::i2_splitHBAExtentEx, of(kSplit));
    return s;
  }();
  return table;
}

// An address inside this library, to tell whether VORMEX_FORWARD names it.
void anchor() {}

// Another copy of this library forwards to this one.
std::atomic<bool>& forwardTarget() {
  static std::atomic<bool> target{false};
  return target;
}

using TargetMark = void(VORMEX_CALL*)(void);

// VORMEX_FORWARD names this library itself: refused, every call fails.
Forwarding refusedSelf(const char* path) {
  std::fprintf(stderr,
               "vormex: VORMEX_FORWARD: %s is this very library (the replacement, not the maker's): calls are not "
               "simulated in the maker's place, every call fails; name the maker's library\n",
               visible(path).c_str());
  Forwarding f;
  f.active = true;
  f.missing = status::kForwardLibrary;
  f.mayCapture = false;
  return f;
}

#if defined(_WIN32)
// The maker's DLL by its full path, its own folder searched first for the
// DLLs it needs (LOAD_WITH_ALTERED_SEARCH_PATH), and the path taken in its
// wide form, so that a folder outside the ANSI code page is found.
Forwarding load(const char* path) {
  Forwarding f;
  const wchar_t* wide = _wgetenv(L"VORMEX_FORWARD");
  HMODULE library = wide != nullptr && *wide != L'\0'
                        ? LoadLibraryExW(wide, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                        : LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    const DWORD error = GetLastError();
    char named[1024] = {};
    if (wide == nullptr ||
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, named, sizeof named, nullptr, nullptr) == 0)
      std::snprintf(named, sizeof named, "%s", path);
    std::fprintf(stderr, "vormex: VORMEX_FORWARD: cannot load %s (error %lu); every call fails\n", visible(named).c_str(),
                 static_cast<unsigned long>(error));
    f.active = true;
    f.missing = status::kForwardLibrary;
    return f;
  }
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&anchor), &self);
  if (library == self) {
    FreeLibrary(library);
    return refusedSelf(path);
  }
  if (FARPROC mark = GetProcAddress(library, "vx_control_forward_target"))
    reinterpret_cast<TargetMark>(reinterpret_cast<void*>(mark))();
  f.active = true;
  for (std::size_t i = 0; i < kFunctionCount; ++i)
    f.functions[i] = reinterpret_cast<void*>(GetProcAddress(library, functionName(static_cast<Fn>(i))));
  return f;
}
#else
Forwarding load(const char* path) {
  Forwarding f;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "vormex: VORMEX_FORWARD: cannot load %s: %s; every call fails\n", visible(path).c_str(),
                 visible(why ? why : "unknown reason").c_str());
    f.active = true;
    f.missing = status::kForwardLibrary;
    return f;
  }
  Dl_info self{};
  Dl_info other{};
  void* probe = dlsym(library, "i2_initialize");
  if (probe != nullptr && dladdr(reinterpret_cast<void*>(&anchor), &self) != 0 && dladdr(probe, &other) != 0 &&
      self.dli_fbase == other.dli_fbase) {
    dlclose(library);
    return refusedSelf(path);
  }
  // A copy of this library standing in for the maker's answers itself.
  if (void* mark = dlsym(library, "vx_control_forward_target")) reinterpret_cast<TargetMark>(mark)();
  f.active = true;
  for (std::size_t i = 0; i < kFunctionCount; ++i) f.functions[i] = dlsym(library, functionName(static_cast<Fn>(i)));
  // The library stays loaded for the life of the process.
  return f;
}
#endif

// VORMEX_REPLAY: every call is answered by the capture it names, and by
// nothing else; with VORMEX_FORWARD as well it could be either, so none is.
Forwarding replayed() {
  Forwarding f;
  f.active = true;
  f.mayCapture = false;
  f.missing = status::kReplay;
  const char* forward = std::getenv("VORMEX_FORWARD");
  if (forward != nullptr && *forward != '\0') {
    std::fprintf(stderr,
                 "vormex: VORMEX_REPLAY and VORMEX_FORWARD are both set: a call is either replayed from a capture "
                 "or forwarded to the maker's library; every call fails (status 0x2011): unset one of them\n");
    return f;
  }
  f.replaying = true;
  openReplay();  // says on stderr why a capture cannot be replayed
  return f;
}

}  // namespace

const Forwarding& forwarding() noexcept {
  static const Forwarding f = [] {
    // The copy another one forwards to answers from its own machine.
    if (forwardTarget().load()) return Forwarding{};
    const char* replay = std::getenv("VORMEX_REPLAY");
    if (replay != nullptr && *replay != '\0') return replayed();
    const char* path = std::getenv("VORMEX_FORWARD");
    Forwarding loaded = path != nullptr && *path != '\0' ? load(path) : Forwarding{};
    loaded.capturing = loaded.active && loaded.mayCapture && openCapture();
    return loaded;
  }();
  return f;
}

}  // namespace vx::forward

extern "C" void VORMEX_CALL vx_control_forward_target(void) { vx::forward::forwardTarget().store(true); }

namespace vx::forward {

const Signature& signature(Fn fn) { return signatures()[static_cast<std::size_t>(fn)]; }

}  // namespace vx::forward
