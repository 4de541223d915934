// The creation of a disk array with its logical drive (the creation actions
// of Controller.apiAction).
//
// The parameter text names the array, its RAID level, stripe size, cache
// and initialisation choices and its drives (or extents of drives); they
// become one array creation record and one i2_addHBAArray call. Every
// parameter is read, even after a required one was found missing, and the
// call is refused only then.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/decimal.h"
#include "bridge/java_text.h"
#include "bridge/params.h"
#include "bridge/result_codes.h"
#include "logicaldrive/create.h"
#include "raidlib/records.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

constexpr std::string_view kValue = "value";

enum class Creation : std::uint8_t { kByExtent, kBySize };

// Fills the creation record from the parameter text. False when a required
// parameter is missing, the name does not fit its field or no drive is
// named; the record is then not to be sent.
bool buildRequest(std::string_view params, Creation mode, array_create::Record& rec) {
  using namespace array_create;
  bool complete = true;
  auto required = [&](std::optional<std::int32_t> v) {
    if (!v) complete = false;
    return v.value_or(0);
  };

  // The name is copied without a terminator, in standard UTF-8. One longer
  // than the field in that form, or one holding U+0000, is refused rather
  // than cut: the array never gets a name it was not given.
  std::optional<std::string> name;
  if (auto raw = paramText(params, "arrayName", kValue)) name = standardUtf8(*raw);
  if (!name || !rec.view().putText(Name::offset, Name::width, *name, false)) complete = false;

  std::optional<std::int32_t> level = paramInt(params, "raidLevel", kValue);
  if (!level) complete = false;
  std::uint16_t raidLevel = low16(level.value_or(0));
  rec.set<RaidLevel>(raidLevel);
  if (level && raidLevel == 80) {
    rec.set<SubArrayCount>(low8(paramInt(params, "subArrayCount", kValue).value_or(2)));
  } else if (level && raidLevel == 96) {
    rec.set<ParityCount>(low8(paramInt(params, "subArrayCount", kValue).value_or(2)));
    rec.set<Raid60Marker>(0xFFFF);
    if (mode == Creation::kByExtent) rec.set<ByExtentRaid60>(1);
  }

  if (mode == Creation::kBySize)
    rec.set<SectorSize>(static_cast<std::uint32_t>(required(paramInt(params, "sectorSize", kValue))));
  rec.set<StripeBlockSize>(static_cast<std::uint32_t>(required(paramInt(params, "stripeBlockSize", kValue))));
  std::int32_t writeCache = required(paramInt(params, "writeCache", kValue));
  rec.set<WriteCache>(writeCache == 1 ? 3u : static_cast<std::uint32_t>(writeCache));
  rec.set<GigabyteBoundary>(low8(required(paramInt(params, "gigabyteBoundary", kValue))));
  rec.set<InitMethod>(low8(required(paramInt(params, "initMethod", kValue))));

  if (mode == Creation::kBySize) {
    // Arrays with sectors other than 512 bytes are initialised by method 8.
    if (rec.get<SectorSize>() != 512) rec.set<InitMethod>(8);
    std::optional<std::int64_t> size = paramInt64(params, "arraySize", kValue);
    if (!size) complete = false;
    rec.set<ArraySize>(static_cast<std::uint64_t>(size.value_or(0)));
  }

  if (auto parity = paramInt(params, "parityCount", kValue)) rec.set<ParityCount>(low8(*parity));

  DriveReader drives(params);
  std::size_t count = 0;
  for (; count < kMaxDrives; ++count) {
    std::optional<DriveParam> p = drives.next();
    if (!p) break;
    auto entry = rec.entry<Drives>(count);
    entry.set<drive_entry::Drive>(static_cast<std::uint32_t>(p->drive));
    if (mode == Creation::kByExtent) entry.set<drive_entry::Extent>(static_cast<std::uint32_t>(p->extent));
  }
  if (count == 0) complete = false;

  rec.set<One>(1);
  rec.set<Mode>(mode == Creation::kByExtent ? kModeByExtent : kModeBySize);
  rec.set<DriveCount>(static_cast<std::uint8_t>(count));
  if (mode == Creation::kByExtent) rec.set<ArraySize>(0);
  return complete;
}

jint create(const creation::Request& request, Creation mode) {
  array_create::Record record;
  if (!buildRequest(request.params, mode, record)) return kSettingsOrActionRefused;
  return i2_addHBAArray(request.controller, 0, 0, record.data());
}

}  // namespace

namespace bridge::creation {

jint byExtent(const Request& request) { return create(request, Creation::kByExtent); }
jint bySize(const Request& request) { return create(request, Creation::kBySize); }

}  // namespace bridge::creation
