// Subsystem: a group of controllers sharing one subsystem number.
#include <cstdio>

#include "bridge/arguments.h"
#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/natives.h"
#include "bridge/subsystem_number.h"
#include "raidlib/vormex.h"
#include "subsystem/model_table.h"

using namespace bridge;

namespace {

// Holds the number converted from the Java argument, so that key handlers need not convert it
// again.
struct SubsystemKeys {
  std::uint32_t number;
};

Outcome modelName(SubsystemKeys& s, int, ValueText& v) {
  // The number is passed a second time as the fallback id, so a group missing from the table shows
  // its own number: 33537 would read "Kelvora HBA (ID=0x8301)".
  subsystem::putModelName(s.number, s.number, v);
  return Outcome::keep();
}

constexpr KeyRow<SubsystemKeys> kSubsystemKeys[] = {
    {"modelName", modelName},
};

}  // namespace

RAID_NATIVE(jint, Subsystem, apiDiscover)(JNIEnv* env, jclass, jstring subsystem, jobject list) {
  Arguments in(env);
  std::uint32_t wanted = in.subsystem(subsystem);
  in.object(list, "controllers");
  if (in.failed()) return kJavaException;

  std::uint32_t count = 0;
  // A failed count and a count of zero end alike, before the list is opened.
  if (i2_getNumberOfHBA(&count) != 0 || count == 0) return kNoController;

  ResultList result(env);
  if (!result.open(list, false)) return kJavaException;
  // Controller indexes are 16-bit; a larger count cannot name more.
  std::uint32_t last = count > 0x10000u ? 0x10000u : count;
  // Passed to each lookup and returned at the end, so a status left there becomes the result even
  // when matching controllers were added.
  std::int32_t status = 0;
  for (std::uint32_t i = 0; i < last; ++i) {
    auto number = subsystemNumber(static_cast<std::uint16_t>(i), status);
    // The empty case must be tested before the number is dereferenced; such a controller is
    // skipped and the scan goes on.
    if (!number || *number != wanted) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(i));
    if (!result.add(text)) return kJavaException;
  }
  return status;
}

RAID_NATIVE(jint, Subsystem, apiGetAttribute)(JNIEnv* env, jclass, jstring subsystem, jobject table) {
  Arguments in(env);
  SubsystemKeys keys{in.subsystem(subsystem)};
  in.object(table, "attributes");
  if (in.failed()) return kJavaException;
  AttributeTable t(env);
  if (!t.open(table, false, subsystem)) return kJavaException;
  return answerKeys(t, kSubsystemKeys, keys, {"", UnknownKey::kPutDefault});
}

RAID_NATIVE(jstring, Subsystem, apiGetUISchema)(JNIEnv* env, jclass, jstring subsystem) {
  Arguments in(env);
  std::uint32_t number = in.subsystem(subsystem);
  if (in.failed()) return nullptr;
  // Schema names are short ASCII literals.
  char name[64];
  // A string_view carries no promise of a terminating NUL, so the copy is bounded by its length
  // and terminated here before newString reads it as a C string.
  std::string_view schema = subsystem::schemaFile(number);
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(schema.size()), schema.data());
  return newString(env, name);
}

RAID_NATIVE(jint, Subsystem, apiSetAttribute)(JNIEnv*, jclass, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Subsystem, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring) { return kOk; }
