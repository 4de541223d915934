// The typed reads (com.kelvora.raid.internal.NativeReads) fed hostile answers by
// the RAID library: every function a read calls may fail with any status or
// fill any of its pointer arguments with the fuzzer's bytes, raw or as a
// pattern repeated over the whole record (counts and lengths far beyond
// their records, texts without terminators). Each read must answer a byte[]
// of its snapshot's size whatever the records hold (the controller listing
// and the tree: of the size their own counts give, each count within what
// the read can list), and break no JNI rule of the fake environment; the
// Java decoder bounds what the bytes claim.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz/fake_jni.h"
#include "bridge/natives.h"
#include "fuzz/input.h"
#include "raidlib/snapshots.h"
#include "vormex_test.h"

// The logical drive's progress readings wait before asking the library;
// here they return at once.
extern "C" int nanosleep(const struct timespec*, struct timespec*) { return 0; }
extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) { return 0; }

namespace {

using namespace raidlib;

struct Read {
  std::size_t size;  // of every answer; 0 when sizeOf says
  std::vector<const char*> functions;
  jobject (*call)(JNIEnv*, jclass, fuzzing::Input&);
  // The size an answer of varying size has by its own counts; 0 when a
  // count is beyond what the read can list.
  std::size_t (*sizeOf)(const std::vector<std::uint8_t>&) = nullptr;
};

std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 4 <= b.size() ? ByteView(b.data(), b.size()).u32(at) : 0xFFFFFFFFu;
}

std::size_t listingSize(const std::vector<std::uint8_t>& b) {
  namespace cl = controller_list;
  std::uint32_t count = word(b, cl::kCount);
  return count <= cl::kMaxEntries ? cl::kEntries + cl::kEntrySize * count : 0;
}

std::size_t treeSize(const std::vector<std::uint8_t>& b) {
  namespace ct = controller_tree;
  std::size_t size = ct::kObjects;
  for (auto [list, entry] : {std::pair{ct::kLogicalList, ct::kLogicalEntry},
                             std::pair{ct::kPhysicalList, ct::kPhysicalEntry},
                             std::pair{ct::kEnclosureList, ct::kEnclosureEntry}}) {
    std::uint32_t count = word(b, list + ct::kListCount);
    if (count > drive_list::kMaxIdentifiers) return 0;
    size += count * entry;
  }
  return size;
}

fakejni::Env& javaEnv();

// A controller, drive or enclosure index: mostly one the machine has.
jint index(fuzzing::Input& in) {
  return in.oneIn(8) ? static_cast<jint>(in.integral<std::uint32_t>()) : static_cast<jint>(in.below(4));
}

const Read kReads[] = {
    {controller_snapshot::kSize,
     {"i2_getControllerInfo", "i2_getDriverInfo", "i2_getBuzzerStatus", "i2_getIgnoreEventList",
      "i2_getControllerSettings", "i2_getPortALPE", "i2_getPortHotPlug", "i2_getDataTransferSpeedTX"},
     // The controller's read fills the caller's array and answers its size.
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       jbyteArray into = javaEnv().byteArray(controller_snapshot::kSize);
       jint written = Java_com_kelvora_raid_internal_NativeReads_controller(
           e, c, into, static_cast<jint>(in.integral<std::uint32_t>()), index(in));
       return written == static_cast<jint>(controller_snapshot::kSize) ? into : nullptr;
     }},
    {battery_snapshot::kSize,
     {"i2_getBatteryInfo"},
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_battery(e, c, index(in));
     }},
    {logical_drive_snapshot::kSize,
     {"i2_getLogDrvInfo", "i2_getLogDrvSettings", "i2_getRebuildProgress", "i2_getRedundancyCheckProgress",
      "i2_getMigrationProgress", "i2_getLogDrvInitProgress"},
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_logicalDrive(e, c, index(in), index(in),
                                                                 in.flag() ? JNI_TRUE : JNI_FALSE);
     }},
    {physical_drive_snapshot::kSize,
     {"i2_getPhyDrvInfo", "i2_getPhyDrvSettings", "i2_getHBAMediaPatrolProgress", "i2_getPhyDrvLocateStatus",
      "i2_getHBABSL", "i2_getDataTransferSpeed"},
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_physicalDrive(e, c, index(in), index(in));
     }},
    {enclosure_snapshot::kSize,
     {"i2_getEnclosureInfo", "i2_getEnclosureStatus"},
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_enclosure(e, c, index(in), index(in));
     }},
    {events_snapshot::kSize,
     {"i2_getHBAEvents"},
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_events(e, c, index(in));
     }},
    // Counts far beyond the machine's (the number of controllers, 65,536
    // at most, is read from the library's answer).
    {0,
     {"i2_discover", "i2_getNumberOfHBA", "i2_getControllerInfo", "i2_getDriverInfo"},
     [](JNIEnv* e, jclass c, fuzzing::Input&) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_controllers(e, c);
     },
     listingSize},
    // Drive lists and enclosure slots as the records claim them.
    {0,
     {"i2_getControllerInfo", "i2_getDriverInfo", "i2_getBuzzerStatus", "i2_getIgnoreEventList",
      "i2_getControllerSettings", "i2_getPortALPE", "i2_getPortHotPlug", "i2_getDataTransferSpeedTX",
      "i2_getBatteryInfo", "i2_getLogDrvInfo", "i2_getLogDrvSettings", "i2_getPhyDrvInfo", "i2_getPhyDrvSettings",
      "i2_getHBAMediaPatrolProgress", "i2_getPhyDrvLocateStatus", "i2_getHBABSL", "i2_getDataTransferSpeed",
      "i2_getEnclosureInfo", "i2_getEnclosureStatus"},
     [](JNIEnv* e, jclass c, fuzzing::Input& in) -> jobject {
       return Java_com_kelvora_raid_internal_NativeReads_tree(e, c, static_cast<jint>(in.integral<std::uint32_t>()),
                                                              index(in));
     },
     treeSize},
};

fakejni::Env& javaEnv() {
  static fakejni::Env env;
  return env;
}

void hostileLibrary(fuzzing::Input& in, const Read& read) {
  for (const char* name : read.functions) {
    switch (in.below(4)) {
      case 1:
        vx_test_fail(name, static_cast<std::int32_t>(in.integral<std::uint32_t>()) | 1, -1, -1);
        break;
      case 2:
      case 3: {
        std::uint32_t argument = static_cast<std::uint32_t>(in.below(4));
        std::string bytes = in.chunk(64);
        if (bytes.empty()) bytes.assign(1, '\xFF');
        // A pattern repeated over more than any record holds.
        if (in.flag())
          while (bytes.size() < 24 * 1024) bytes += bytes;
        vx_test_set_answer(name, argument, bytes.data(), bytes.size());
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vx_test_reset();
  vx_test_save_machine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  fakejni::Env& env = javaEnv();
  const Read& read = kReads[in.below(sizeof kReads / sizeof kReads[0])];

  vx_test_restore_machine();
  env.beginNative();
  Java_com_kelvora_raid_Host_apiInitiate(env.env(), nullptr);
  env.endNative(nullptr);
  hostileLibrary(in, read);

  jclass cls = env.peerClass();
  env.beginNative();
  jobject answer = env.endNative(read.call(env.env(), cls, in));
  auto bytes = env.bytes(answer);
  const std::size_t expected = !bytes ? 0 : read.sizeOf != nullptr ? read.sizeOf(*bytes) : read.size;
  if (env.exceptionPending() || !bytes || expected == 0 || bytes->size() != expected) {
    std::fprintf(stderr, "typed read answered %s (exception: %s)\n",
                 bytes ? (std::to_string(bytes->size()) + " bytes").c_str() : "no byte[]",
                 env.exceptionClass().c_str());
    std::abort();
  }
  env.reset();
  return 0;
}
