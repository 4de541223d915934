// The typed read of a controller's whole tree: the controller, its
// battery, and every logical drive, physical drive and enclosure it lists,
// in one native call that makes the library calls the one-object reads and
// listings make, and answers their snapshots in one byte[].
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bridge/arguments.h"
#include "bridge/natives.h"
#include "bridge/typed_reads.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"

using namespace bridge;
using namespace raidlib;

namespace {

// One listing: the identifiers and the status it answered.
struct Listed {
  std::uint16_t ids[drive_list::kMaxIdentifiers];
  std::size_t count = 0;
  std::int32_t status = 0;
};

}  // namespace

RAID_NATIVE(jbyteArray, internal_NativeReads, tree)(JNIEnv* env, jclass, jint subsystem, jint controller) {
  namespace ct = controller_tree;
  std::uint16_t index = low16(controller);
  Listed logical, physical, enclosures;
  logical.status = typed::children(index, "LD", logical.ids, logical.count);
  physical.status = typed::children(index, "PD", physical.ids, physical.count);
  enclosures.status = typed::children(index, "EC", enclosures.ids, enclosures.count);

  std::size_t size = ct::kObjects + logical.count * ct::kLogicalEntry + physical.count * ct::kPhysicalEntry +
                     enclosures.count * ct::kEnclosureEntry;
  std::vector<std::uint8_t> bytes(size);
  MutableByteView out(bytes.data(), bytes.size());
  typed::controller(static_cast<std::uint32_t>(subsystem), index, bytes.data() + ct::kController);
  typed::battery(index, bytes.data() + ct::kBattery);
  std::size_t at = ct::kObjects;
  auto list = [&](std::size_t where, const Listed& l, std::size_t entry, auto read) {
    out.put<std::int32_t>(where + ct::kListStatus, l.status);
    out.put<std::uint32_t>(where + ct::kListCount, static_cast<std::uint32_t>(l.count));
    for (std::size_t i = 0; i < l.count; ++i, at += entry) {
      out.put<std::uint32_t>(at + ct::kNumber, l.ids[i]);
      read(l.ids[i], bytes.data() + at + ct::kSnapshot);
    }
  };
  list(ct::kLogicalList, logical, ct::kLogicalEntry, [&](std::uint16_t n, std::uint8_t* snapshot) {
    typed::logicalDrive(index, low8(n), false, snapshot);
  });
  list(ct::kPhysicalList, physical, ct::kPhysicalEntry, [&](std::uint16_t n, std::uint8_t* snapshot) {
    typed::physicalDrive(index, low8(n), snapshot);
  });
  list(ct::kEnclosureList, enclosures, ct::kEnclosureEntry,
       [&](std::uint16_t n, std::uint8_t* snapshot) { typed::enclosure(index, n, snapshot); });
  return newByteArray(env, bytes.data(), bytes.size());
}
