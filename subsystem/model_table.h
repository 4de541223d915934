// The controller models the bridge knows: per subsystem number, the name
// shown for the group and the UI schema file its pages are laid out from.
#pragma once

#include <cstdint>
#include <string_view>

#include "bridge/value_text.h"

namespace subsystem {

struct ModelRow {
  std::uint32_t number;  // subsystem number: device id (rewritten) plus driver variant
  std::string_view modelName;
  std::string_view schemaFile;
};

// The row of an exact subsystem number, or null for a number not in the table.
const ModelRow* findModel(std::uint32_t number);

// The schema file for a subsystem number; "P10Series.xml" when unknown.
std::string_view schemaFile(std::uint32_t number);

// Writes the model name of `number` into `value`; a number not in the table
// gives "Kelvora HBA (ID=0x...)" with `fallbackId` in lower-case hex.
void putModelName(std::uint32_t number, std::uint32_t fallbackId, bridge::ValueText& value);

}  // namespace subsystem
