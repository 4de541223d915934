/*
 * Turns a subsystem number into the model name to show and the schema file to use. Both lookups go
 * through findModel, an exact-match scan of one constant table, so for a known number they draw on
 * the same row. They part only when there is no row: the schema falls back to a fixed file, while
 * the name is built from a second id. Nothing here changes after start-up, so calls need no
 * particular order.
 */
#include "subsystem/model_table.h"

namespace subsystem {

namespace {

// Some rows are chipset SATA controllers of other makers that the library
// also drives.
constexpr ModelRow kModels[] = {
    {0x2651, "Norvik H1", "H1Series.xml"},
    {0x2652, "Norvik H1R", "H1RSeries.xml"},
    {0x27C1, "Norvik H2R", "H2RSeries.xml"},
    {0x27C3, "Norvik H2R", "H2RSeries.xml"},
    {0x2C56, "Norvik H1R", "H1RSeries.xml"},
    {0x2DC7, "Norvik H2R", "H2RSeries.xml"},
    {0x3515, "Vessant M-41", "M41Series.xml"},
    {0x3516, "Vessant M-42", "M42Series_0001.xml"},
    {0x3519, "Vessant M-31", "M31Series.xml"},
    {0x351A, "Vessant M-31", "M31Series_0001.xml"},
    {0x3570, "Vessant M-21", "M21Series.xml"},
    {0x3571, "Vessant M-11", "M11Series.xml"},
    {0x3574, "Vessant L1", "L1Series_0001.xml"},
    {0x3575, "Vessant L1", "L1Series_0001.xml"},
    {0x3577, "Vessant L2", "L2Series.xml"},
    {0x3578, "Vessant L2", "L2Series_0001.xml"},
    {0x360F, "Vessant M-42", "M42Series_0001.xml"},
    {0x4302, "Quilora Z100", "Z100Series.xml"},
    {0x4348, "Quilora Z100", "Z100Series.xml"},
    {0x4380, "Calder T9 SATA Controller", "T9Series-CAL.xml"},
    {0x4381, "Calder T9 SATA Controller", "T9Series-CAL.xml"},
    {0x4984, "Calder T9 SATA Controller", "T9Series-CAL.xml"},
    {0x4985, "Calder T9 SATA Controller", "T9Series-CAL.xml"},
    {0x6300, "Vessant P30", "P30Series.xml"},
    {0x6301, "Vessant P30", "P30Series.xml"},
    {0x6304, "Vessant P30", "P30Series.xml"},
    {0x6305, "Vessant P30", "P30Series.xml"},
    {0x6302, "Vessant P20", "P20Series.xml"},
    {0x6303, "Vessant P20", "P20Series.xml"},
    {0x6306, "Vessant P20", "P20Series.xml"},
    {0x6307, "Vessant P20", "P20Series.xml"},
    {0x6308, "Vessant P40", "P40Series.xml"},
    {0x6621, "Vessant N10", "N10Series.xml"},
    {0x6622, "Vessant P11", "P11Series.xml"},
    {0x6624, "Vessant P10", "P10Series.xml"},
    {0x666A, "Vessant P10", "P10Series.xml"},
    {0x8300, "Quilora Z200", "Z200Series.xml"},
    {0x8350, "Quilora Z210", "Z210Series.xml"},
    {0x8396, "Quilora Z210", "Z210Series.xml"},
    {0xC350, "Quilora Z300", "Z300Series.xml"},
    {0xF300, "Quilora Z400", "Z400Series.xml"},
    {0xF350, "Quilora Z410", "Z410Series.xml"},
};

// Rows 0x6624 and 0x666A name this file too, so an unknown controller shares their schema.
constexpr std::string_view kDefaultSchema = "P10Series.xml";

}  // namespace

// The scan must stay linear unless the table is sorted first: 0x6304 stands before 0x6302, for
// example.
const ModelRow* findModel(std::uint32_t number) {
  for (const ModelRow& row : kModels)
    if (row.number == number) return &row;
  return nullptr;
}

// The view refers to a string literal and stays valid for the whole run.
std::string_view schemaFile(std::uint32_t number) {
  const ModelRow* row = findModel(number);
  return row != nullptr ? row->schemaFile : kDefaultSchema;
}

// Whatever value held before is replaced in both cases.
void putModelName(std::uint32_t number, std::uint32_t fallbackId, bridge::ValueText& value) {
  value.clear();
  if (const ModelRow* row = findModel(number)) {
    value.ascii(row->modelName);
    return;
  }
  // A fallbackId of 0x1A2B ends the name in "0x1a2b)".
  value.ascii("Kelvora HBA (ID=0x").hex(fallbackId).ascii(")");
}

}  // namespace subsystem
