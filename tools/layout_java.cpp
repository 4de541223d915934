// Writes com/kelvora/raid/internal/Layout.java, the Java decoder's typed
// layout of the library's records and the offsets of the typed reads'
// snapshot buffers. The records' fields come from their one declaration in
// raidlib/records.h (the RAIDLIB_FIELDS_<record> lists: name, kind, offset,
// width, unit, rule), so that a field is written in one place and the Java
// side never chooses its width, signedness or rule again; the snapshot
// sections from raidlib/snapshots.h.
//
//   layout_java OUTPUT.java
#include <cctype>
#include <cstdio>
#include <string>

#include "raidlib/records.h"
#include "raidlib/snapshots.h"

namespace {

using namespace raidlib;

// CamelCase to UPPER_SNAKE: a word starts at a capital after a small letter,
// at a capital that ends an acronym, and at a number after a letter
// ("Transfer3GSupported" is TRANSFER_3G_SUPPORTED).
std::string constantName(const char* camel) {
  std::string out;
  auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (const char* p = camel; *p != '\0'; ++p) {
    if (p != camel) {
      char prev = p[-1];
      bool wordStart = (upper(*p) && lower(prev)) ||
                       (upper(*p) && upper(prev) && lower(p[1])) || (digit(*p) && !digit(prev));
      if (wordStart) out += '_';
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return out;
}

// A field's rule, as the list macros give it (see raidlib/record.h).
struct JavaRule {
  enum Kind { kAsIs, kZeroReads, kZeroReadsField, kThousandths } kind;
  unsigned value;
  const char* field;
};

std::string hex(unsigned long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llX", v);
  return buf;
}

struct Writer {
  std::string text;
  void open(const char* cls, const char* doc) {
    text += "\n    /** " + std::string(doc) + " */\n    public static final class " + cls + " {\n";
    text += "        private " + std::string(cls) + "() {\n        }\n\n";
  }
  void value(const char* name, std::size_t v) {
    text += "        public static final int " + constantName(name) + " = " + hex(v) + ";\n";
  }
  // A field of the record: its typed constant, with its unit as its comment.
  void field(const char* name, std::string kind, std::size_t offset, std::size_t width, const char* unit,
             JavaRule rule) {
    std::string cls = kind == "TEXT" ? "Text" : kind == "WORDS" ? "Words" : kind;
    std::string args = hex(offset);
    if (kind == "TEXT") args += ", " + hex(width);
    switch (rule.kind) {
      case JavaRule::kAsIs: break;
      case JavaRule::kZeroReads: args += ", " + std::to_string(rule.value); break;
      case JavaRule::kZeroReadsField: args += ", " + constantName(rule.field); break;
      case JavaRule::kThousandths: args += ", Fields.THOUSANDTHS"; break;
    }
    std::string doc = *unit != '\0' ? std::string(unit) : "";
    if (rule.kind == JavaRule::kZeroReads) doc += std::string(doc.empty() ? "" : "; ") + "0 reads as " + std::to_string(rule.value);
    if (rule.kind == JavaRule::kZeroReadsField)
      doc += std::string(doc.empty() ? "" : "; ") + "0 reads as " + constantName(rule.field);
    if (rule.kind == JavaRule::kThousandths) doc += std::string(doc.empty() ? "" : "; ") + "shown x 0.001";
    if (!doc.empty()) text += "        /** " + doc + " */\n";
    text += "        public static final Fields." + cls + " " + constantName(name) + " = new Fields." + cls + "(" +
            args + ");\n";
    accessors(name, kind, offset, width, rule);
  }
  // The field's reads, with its offset, width, signedness and rule written
  // into them: what the decoder calls (small static methods that the JIT
  // inlines with the offset as a literal), in the record and in a record
  // that starts at `base` of a snapshot.
  void accessors(const char* name, const std::string& kind, std::size_t offset, std::size_t width, JavaRule rule) {
    std::string method = name;
    method[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(method[0])));
    std::string type = kind == "U32" || kind == "U64" ? "long"
                       : kind == "TEXT"                ? "String"
                       : kind == "WORDS"               ? "com.kelvora.raid.api.Version"
                                                       : "int";
    std::string read = kind == "U8"                    ? "u8"
                       : kind == "U16"                 ? "u16"
                       : kind == "I32" || kind == "W32" ? "i32"
                       : kind == "U32"                 ? "u32"
                       : kind == "U64"                 ? "u64"
                       : kind == "TEXT"                ? "text"
                                                       : "version";
    std::string extra = kind == "TEXT" ? ", " + hex(width) : "";
    for (int withBase = 0; withBase < 2; ++withBase) {
      std::string params = withBase ? "RecordBytes r, int base" : "RecordBytes r";
      std::string at = (withBase ? "base + " : "") + hex(offset);
      std::string raw = "r." + read + "(" + at + extra + ")";
      text += "        public static " + type + " " + method + "(" + params + ") {\n";
      if (rule.kind == JavaRule::kZeroReads || rule.kind == JavaRule::kZeroReadsField) {
        std::string other = rule.kind == JavaRule::kZeroReads ? std::to_string(rule.value) : std::string(rule.field);
        if (rule.kind == JavaRule::kZeroReadsField) {
          other[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(other[0])));
          other += withBase ? "(r, base)" : "(r)";
        }
        text += "            int v = " + raw + ";\n            return v != 0 ? v : " + other + ";\n";
      } else {
        text += "            return " + raw + ";\n";
      }
      text += "        }\n";
    }
  }
  void entries(const char* name, std::size_t offset, std::size_t size, std::size_t count) {
    text += "        public static final Fields.Entries " + constantName(name) + " = new Fields.Entries(" + hex(offset) +
            ", " + hex(size) + ", " + std::to_string(count) + ");\n";
  }
  void close() { text += "    }\n"; }
};

// The rules, re-read for Java from the same lists.
#undef RAIDLIB_AS_IS
#undef RAIDLIB_ZERO_READS
#undef RAIDLIB_ZERO_READS_FIELD
#undef RAIDLIB_THOUSANDTHS
#define RAIDLIB_AS_IS (JavaRule{JavaRule::kAsIs, 0, nullptr})
#define RAIDLIB_ZERO_READS(v) (JavaRule{JavaRule::kZeroReads, v, nullptr})
#define RAIDLIB_ZERO_READS_FIELD(Other) (JavaRule{JavaRule::kZeroReadsField, 0, #Other})
#define RAIDLIB_THOUSANDTHS (JavaRule{JavaRule::kThousandths, 0, nullptr})
#define JAVA_FIELD(Name, Kind, Off, Width, Unit, Rule) w.field(#Name, #Kind, Name::offset, Name::width, Unit, Rule);
#define JAVA_ENTRIES(Name, Off, Size, Count) w.entries(#Name, Name::offset, Name::entrySize, Name::count);
#define JAVA_VALUE(Name, Type, Value) w.value(#Name, k##Name);
// Every field, entry array and value of a record's list, in its order.
#define JAVA_RECORD(ns, Cls, doc) JAVA_LIST(ns, ns, Cls, doc)
// A list declared in another record's namespace (the entries of a table).
#define JAVA_LIST(list, ns, Cls, doc)                              \
  w.open(#Cls, doc);                                               \
  {                                                                \
    using namespace raidlib::ns;                                   \
    RAIDLIB_FIELDS_##list(JAVA_FIELD, JAVA_ENTRIES, JAVA_VALUE)    \
  }
#define JAVA_SIZE(ns) w.value("Size", ns::kSize)

#define SECTION(ns, Name)                         \
  w.value(#Name "Status", ns::Name::status);      \
  w.value(#Name, ns::Name::offset)

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layout_java OUTPUT.java\n");
    return 2;
  }
  Writer w;
  w.text =
      "// Generated by tools/layout_java.cpp from raidlib/records.h and raidlib/snapshots.h; do not edit.\n"
      "package com.kelvora.raid.internal;\n\n"
      "/** The library's records, field by field, and the offsets of the typed reads' snapshot buffers. */\n"
      "public final class Layout {\n"
      "    private Layout() {\n    }\n";

  JAVA_RECORD(controller_info, ControllerInfo, "Controller information record.");
  JAVA_SIZE(controller_info);
  w.close();
  JAVA_RECORD(firmware_info, FirmwareInfo, "Firmware record.");
  w.close();
  JAVA_RECORD(driver_info, DriverInfo, "Driver information record.");
  w.close();
  JAVA_RECORD(controller_settings, ControllerSettings, "Controller settings record.");
  w.close();
  JAVA_RECORD(ignore_events, IgnoreEvents, "Ignore-event list: 32-bit event ids, ended by the first 0.");
  w.close();
  JAVA_LIST(ignore_entry, ignore_events, IgnoreEntry, "An entry of the ignore-event list.");
  w.close();
  JAVA_RECORD(battery_info, BatteryInfo, "Battery information record.");
  w.close();
  JAVA_RECORD(logical_drive_info, LogicalDriveInfo, "Logical drive information record.");
  w.close();
  JAVA_LIST(logical_member, logical_drive_info, LogicalMember, "A member entry of the logical drive information record.");
  w.close();
  JAVA_RECORD(logical_settings, LogicalSettings, "Logical drive settings record.");
  w.close();
  JAVA_RECORD(rebuild_progress, RebuildProgress, "Rebuild progress record.");
  w.close();
  JAVA_RECORD(redundancy_progress, RedundancyProgress, "Redundancy check progress record.");
  w.close();
  JAVA_RECORD(migration_progress, MigrationProgress, "Migration progress record (a 16-bit percentage).");
  w.close();
  JAVA_RECORD(init_progress, InitProgress, "Initialisation progress record.");
  w.close();
  JAVA_RECORD(physical_drive_info, PhysicalDriveInfo, "Physical drive information record.");
  w.close();
  JAVA_RECORD(extent_entry, ExtentEntry, "One extent entry of the physical drive information record.");
  w.close();
  JAVA_RECORD(physical_settings, PhysicalSettings, "Physical drive settings record.");
  w.close();
  JAVA_RECORD(patrol_progress, PatrolProgress, "Media patrol progress record.");
  w.close();
  JAVA_RECORD(bad_sector_log, BadSectorLog, "Bad-sector log record.");
  w.close();
  JAVA_RECORD(bad_sector_entry, BadSectorEntry, "One entry of the bad-sector log; the LBA is two words, high half first.");
  w.close();
  JAVA_RECORD(enclosure_info, EnclosureInfo, "Enclosure information record.");
  w.close();
  JAVA_RECORD(enclosure_status, EnclosureStatus, "Enclosure status record: a table of sensors, each a kind and a reading.");
  w.close();
  JAVA_LIST(enclosure_sensor, enclosure_status, EnclosureSensor, "One sensor entry of the enclosure status record.");
  w.close();
  w.open("EventLog", "Event log buffer: a header, then the records.");
  w.value("HeaderSize", event_log::kHeaderSize);
  w.value("RecordSize", event_log::kRecordSize);
  w.value("MaxRecords", event_log::kMaxRecords);
  w.close();
  JAVA_RECORD(event_record, EventRecord, "One record of the event log.");
  w.close();
  JAVA_LIST(event_parameter, event_record, EventParameter, "A parameter entry of an event record.");
  w.close();

  w.open("BatterySnapshot", "What NativeReads.battery answers.");
  w.value("Size", battery_snapshot::kSize);
  SECTION(battery_snapshot, Info);
  w.close();
  w.open("ControllerSnapshot", "What NativeReads.controller answers.");
  w.value("Size", controller_snapshot::kSize);
  SECTION(controller_snapshot, Info);
  SECTION(controller_snapshot, Driver);
  SECTION(controller_snapshot, Buzzer);
  SECTION(controller_snapshot, IgnoreList);
  SECTION(controller_snapshot, Firmware);
  SECTION(controller_snapshot, Settings);
  SECTION(controller_snapshot, Transfer);
  SECTION(controller_snapshot, PortAlpe);
  SECTION(controller_snapshot, PortHotPlug);
  w.value("Ports", controller_snapshot::kPorts);
  w.value("PortStride", controller_snapshot::kPortStride);
  w.value("ModelName", controller_snapshot::kModelName);
  w.value("ModelNameWidth", controller_snapshot::kModelNameWidth);
  w.close();
  w.open("LogicalDriveSnapshot", "What NativeReads.logicalDrive answers.");
  w.value("Size", logical_drive_snapshot::kSize);
  w.value("Flags", logical_drive_snapshot::kFlags);
  w.value("ProgressRead", logical_drive_snapshot::kProgressRead);
  w.value("ActivityShift", logical_drive_snapshot::kActivityShift);
  w.value("RebuildRecord", logical_drive_snapshot::kRebuildRecord);
  w.value("RedundancyRecord", logical_drive_snapshot::kRedundancyRecord);
  w.value("MigrationRecord", logical_drive_snapshot::kMigrationRecord);
  w.value("InitRecord", logical_drive_snapshot::kInitRecord);
  SECTION(logical_drive_snapshot, Info);
  SECTION(logical_drive_snapshot, Settings);
  SECTION(logical_drive_snapshot, Activity);
  SECTION(logical_drive_snapshot, RedundancyCheck);
  SECTION(logical_drive_snapshot, Rebuild);
  SECTION(logical_drive_snapshot, Migration);
  SECTION(logical_drive_snapshot, Initialization);
  w.close();
  w.open("PhysicalDriveSnapshot", "What NativeReads.physicalDrive answers.");
  w.value("Size", physical_drive_snapshot::kSize);
  SECTION(physical_drive_snapshot, Info);
  SECTION(physical_drive_snapshot, Settings);
  SECTION(physical_drive_snapshot, Patrol);
  SECTION(physical_drive_snapshot, Locate);
  SECTION(physical_drive_snapshot, BadSectors);
  SECTION(physical_drive_snapshot, TransferSpeed);
  w.close();
  w.open("EnclosureSnapshot", "What NativeReads.enclosure answers.");
  w.value("Size", enclosure_snapshot::kSize);
  SECTION(enclosure_snapshot, Info);
  SECTION(enclosure_snapshot, Status);
  w.close();
  w.open("EventsSnapshot", "What NativeReads.events answers.");
  w.value("Size", events_snapshot::kSize);
  w.value("Status", events_snapshot::kStatus);
  w.value("Count", events_snapshot::kCount);
  w.value("Buffer", events_snapshot::kBuffer);
  w.close();
  w.open("ControllerTree", "What NativeReads.tree answers.");
  w.value("Controller", controller_tree::kController);
  w.value("Battery", controller_tree::kBattery);
  w.value("ListStatus", controller_tree::kListStatus);
  w.value("ListCount", controller_tree::kListCount);
  w.value("LogicalList", controller_tree::kLogicalList);
  w.value("PhysicalList", controller_tree::kPhysicalList);
  w.value("EnclosureList", controller_tree::kEnclosureList);
  w.value("Objects", controller_tree::kObjects);
  w.value("Number", controller_tree::kNumber);
  w.value("Snapshot", controller_tree::kSnapshot);
  w.value("LogicalEntry", controller_tree::kLogicalEntry);
  w.value("PhysicalEntry", controller_tree::kPhysicalEntry);
  w.value("EnclosureEntry", controller_tree::kEnclosureEntry);
  w.close();
  w.open("ControllerList", "What NativeReads.controllers answers.");
  w.value("Status", controller_list::kStatus);
  w.value("Count", controller_list::kCount);
  w.value("Entries", controller_list::kEntries);
  w.value("EntrySize", controller_list::kEntrySize);
  w.value("Number", controller_list::kNumber);
  w.value("Index", controller_list::kIndex);
  w.close();
  w.text += "}\n";

  std::string path = argv[1];
  std::string old;
  if (FILE* in = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) old.append(buf, n);
    std::fclose(in);
  }
  if (old == w.text) return 0;  // unchanged: nothing recompiles
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(w.text.data(), 1, w.text.size(), out) != w.text.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "layout_java: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
