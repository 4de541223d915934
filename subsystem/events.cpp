// Controller.getEvents: the controller's event log as XML.
#include <charconv>
#include <ctime>
#include <string>

#include "bridge/attributes.h"
#include "bridge/decimal.h"
#include "bridge/java_text.h"
#include "bridge/natives.h"
#include "raidlib/records.h"
#include "raidlib/vormex.h"

using namespace bridge;
using namespace raidlib;

namespace {

void appendNumber(std::string& out, std::uint32_t v) {
  char tmp[16];
  auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
  out.append(tmp, static_cast<std::size_t>(res.ptr - tmp));
}

// Record text with the XML characters escaped, so that no name or text a
// user or the library chose can change the document's structure.
void appendText(std::string& out, std::string_view raw) {
  convertRecordText(raw, true, [&out](const char* p, std::size_t n, bool) {
    out.append(p, n);
    return true;
  });
}

// Events with both bits 1 and 2 of their id set are the most severe.
std::uint32_t severity(std::uint32_t id) {
  if ((id & 6) == 6) return 2;
  if ((id & 3) == 3) return 1;
  return 0;
}

}  // namespace

RAID_NATIVE(jstring, Controller, getEvents)(JNIEnv* env, jclass, jstring, jstring controller) {
  auto converted = readDecimal(env, controller, "controller");
  if (!converted) return nullptr;

  std::uint32_t pair[2] = {event_log::kAllEvents, 0};
  event_log::Buffer buffer;
  if (i2_getHBAEvents(low16(*converted), 0, 0, pair, buffer.data(), event_log::kBufferSize) != 0)
    return newString(env, "");

  std::size_t count = pair[1] < event_log::kMaxRecords ? pair[1] : event_log::kMaxRecords;
  std::string doc;
  for (std::size_t k = 0; k < count; ++k) {
    MutableByteView r = buffer.view().sub(event_log::kHeaderSize + k * event_log::kRecordSize, event_log::kRecordSize);
    // Every event carries the time it was read at.
    r.put<std::uint32_t>(event_log::kTime, static_cast<std::uint32_t>(std::time(nullptr)));
    std::uint32_t id = r.u32(event_log::kId);
    std::uint8_t level = static_cast<std::uint8_t>(severity(id));
    r.put<std::uint8_t>(event_log::kSeverity, level);

    if (k == 0) doc += "<eventSet>";
    doc += "<event><timeStamp>";
    appendNumber(doc, r.u32(event_log::kTime));
    doc += "</timeStamp><id>";
    appendNumber(doc, id);
    doc += "</id><severity>";
    appendNumber(doc, level);
    doc += "</severity><arrayName>";
    appendText(doc, r.text(event_log::kArrayName, event_log::kArrayNameWidth));
    doc += "</arrayName>";
    for (std::uint32_t i = 0; i < event_log::kParameterCount; ++i) {
      doc += "<parameter source='";
      appendNumber(doc, i);
      doc += "' value='";
      appendNumber(doc, r.u32(event_log::kParameters + 4 * i));
      doc += "'/>";
    }
    doc += "<info>";
    appendText(doc, r.text(event_log::kInfo, event_log::kInfoWidth));
    doc += "</info></event>";
  }
  if (count > 0) doc += "</eventSet>";
  return newString(env, doc.c_str());
}
