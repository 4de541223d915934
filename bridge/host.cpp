// Host: the library session and the controller groups of the machine.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/natives.h"
#include "bridge/subsystem_number.h"
#include "bridge/value_text.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"
#include "raidlib/vormex.h"
#include "raid_version.h"

using namespace bridge;
using namespace raidlib;

RAID_NATIVE(jint, Host, apiInitiate)(JNIEnv*, jclass) {
  init_block::Record block;
  block.set<init_block::Magic>(init_block::kMagicValue);
  block.set<init_block::Version>(init_block::kVersionValue);
  // Any nonzero library status becomes the single code kInitiateFailed; the status itself is not
  // passed on.
  return i2_initialize(block.data()) == 0 ? kOk : kInitiateFailed;
}

RAID_NATIVE(jint, Host, apiFinalize)(JNIEnv*, jclass) { return i2_finalize(); }

RAID_NATIVE(jint, Host, apiDiscover)(JNIEnv* env, jclass, jobject list) {
  Arguments in(env);
  in.object(list, "subsystems");
  if (in.failed()) return kJavaException;
  ResultList result(env);
  std::optional<std::int32_t> status = forEachController(
      [&](std::uint32_t) { return result.open(list, true); },
      [&](std::uint16_t, std::uint32_t number) {
        char text[16];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(number));
        return result.addUnique(text);
      });
  if (!status) return kJavaException;
  return *status;
}

// The typed discovery: every controller with its subsystem number, in one
// pass over the controllers (the library calls of the host's discovery, made
// once), where the peer classes list the subsystems and then each
// subsystem's controllers, each listing reading every controller again.
RAID_NATIVE(jbyteArray, internal_NativeReads, controllers)(JNIEnv* env, jclass) {
  namespace cl = controller_list;
  std::vector<std::uint8_t> bytes(cl::kEntries);
  std::uint32_t entries = 0;
  // Nothing here calls into Java: the walk is never stopped.
  static_assert(cl::kMaxEntries >= 0x10000, "every controller index has an entry");
  const std::int32_t status = *forEachController(
      [&](std::uint32_t count) {
        bytes.resize(cl::kEntries + cl::kEntrySize * count);
        return true;
      },
      [&](std::uint16_t index, std::uint32_t number) {
        MutableByteView out(bytes.data(), bytes.size());
        std::size_t at = cl::kEntries + cl::kEntrySize * entries++;
        out.put<std::uint32_t>(at + cl::kNumber, number);
        out.put<std::uint32_t>(at + cl::kIndex, index);
        return true;
      });
  bytes.resize(cl::kEntries + cl::kEntrySize * entries);
  MutableByteView out(bytes.data(), bytes.size());
  out.put<std::int32_t>(cl::kStatus, status);
  out.put<std::uint32_t>(cl::kCount, entries);
  return newByteArray(env, bytes.data(), bytes.size());
}

RAID_NATIVE(jstring, Host, bridgeVersion)(JNIEnv* env, jclass) { return env->NewStringUTF(RAID_VERSION); }

// Whether the RAID library that the bridge was loaded with is the
// replacement that simulates a machine: it alone exports the machine
// controls, and says through them whether it simulates or forwards every
// call to the maker's library. Looked up by name in the library already
// loaded (never loaded here), so that the bridge needs nothing of it.
RAID_NATIVE(jstring, Host, simulatorVersion)(JNIEnv* env, jclass) {
  using Simulating = std::int32_t (*)();
  using Version = const char* (*)();
  Simulating simulating = nullptr;
  Version version = nullptr;
#ifdef _WIN32
  HMODULE library = GetModuleHandleA("vormex.dll");
  if (library == nullptr) return nullptr;
  simulating = reinterpret_cast<Simulating>(reinterpret_cast<void*>(GetProcAddress(library, "vx_control_simulating")));
  version = reinterpret_cast<Version>(reinterpret_cast<void*>(GetProcAddress(library, "vx_control_version")));
#else
  void* library = dlopen("libvormex.so", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  simulating = reinterpret_cast<Simulating>(dlsym(library, "vx_control_simulating"));
  version = reinterpret_cast<Version>(dlsym(library, "vx_control_version"));
#endif
  const char* text = simulating != nullptr && version != nullptr && simulating() != 0 ? version() : nullptr;
  // The library's text as any record text: made valid for NewStringUTF.
  jstring answer = nullptr;
  if (text != nullptr) {
    ValueText converted;
    answer = newString(env, converted.text(std::string_view(text, std::strlen(text))).c_str());
  }
#ifndef _WIN32
  dlclose(library);
#endif
  return answer;
}
