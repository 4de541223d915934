// The event log of a controller as XML (Controller.getEvents).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>

#include "bridge/decimal.h"
#include "bridge/java_text.h"
#include "bridge/jni_util.h"
#include "bridge/natives.h"
#include "raidlib/records.h"
#include "raidlib/snapshots.h"
#include "raidlib/vormex.h"
#include "subsystem/events.h"

using namespace bridge;
using namespace raidlib;

namespace {

// The document under construction: one buffer, sized at the start for the
// log's texts as they stand, growing only when escapes lengthen them. Its
// appends are inline copies, as the document is made of many small pieces.
// A buffer that cannot be had throws std::bad_alloc, which the method's
// boundary turns into an OutOfMemoryError.
class Document {
 public:
  explicit Document(std::size_t capacity) { grow(capacity); }

  void put(const char* p, std::size_t n) {
    if (n >= capacity_ - size_) grow(size_ + n + 1);
    std::memcpy(buffer_.get() + size_, p, n);
    size_ += n;
  }
  template <std::size_t N>
  void literal(const char (&text)[N]) {
    put(text, N - 1);
  }
  void number(std::uint32_t v) {
    char tmp[16];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
    put(tmp, static_cast<std::size_t>(res.ptr - tmp));
  }
  // Record text with the XML characters escaped, so that no name or text a
  // user or the library chose can change the document's structure.
  void text(std::string_view raw) {
    convertRecordText(raw, true, [this](const char* p, std::size_t n, bool) {
      put(p, n);
      return true;
    });
  }
  // The NUL-terminated document.
  const char* c_str() {
    buffer_[size_] = '\0';  // room for it is always kept
    return buffer_.get();
  }

 private:
  void grow(std::size_t wanted) {
    std::size_t capacity = std::max(wanted, 2 * capacity_);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_ > 0) std::memcpy(bigger.get(), buffer_.get(), size_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // always above size_
};

// Markup and numbers of one event, at their longest.
constexpr std::size_t kEventMarkup = 400;

// Events with both bits 1 and 2 of their id set are the most severe.
std::uint32_t severity(std::uint32_t id) {
  if ((id & 6) == 6) return 2;
  if ((id & 3) == 3) return 1;
  return 0;
}

}  // namespace

namespace subsystem {

jstring eventDocument(JNIEnv* env, std::uint16_t index) {
  std::uint32_t pair[2] = {event_log::kAllEvents, 0};
  // The buffer is 20 KB: on the heap, since a native method may be called
  // with little of its thread's stack left.
  auto held = std::make_unique<event_log::Buffer>();
  event_log::Buffer& buffer = *held;
  if (i2_getHBAEvents(index, 0, 0, pair, buffer.data(), event_log::kBufferSize) != 0)
    return newString(env, "");

  std::size_t count = pair[1] < event_log::Records::count ? pair[1] : event_log::Records::count;
  std::size_t estimate = 32;
  for (std::size_t k = 0; k < count; ++k) {
    auto r = buffer.entry<event_log::Records>(k);
    estimate += kEventMarkup + r.text<event_record::ArrayName>().size() + r.text<event_record::Info>().size();
  }
  Document doc(estimate);
  for (std::size_t k = 0; k < count; ++k) {
    auto r = buffer.entry<event_log::Records>(k);
    // Every event carries the time it was read at.
    r.set<event_record::Time>(static_cast<std::uint32_t>(std::time(nullptr)));
    std::uint32_t id = r.get<event_record::Id>();
    std::uint8_t level = static_cast<std::uint8_t>(severity(id));
    r.set<event_record::Severity>(level);

    if (k == 0) doc.literal("<eventSet>");
    doc.literal("<event><timeStamp>");
    doc.number(r.get<event_record::Time>());
    doc.literal("</timeStamp><id>");
    doc.number(id);
    doc.literal("</id><severity>");
    doc.number(level);
    doc.literal("</severity><arrayName>");
    doc.text(r.text<event_record::ArrayName>());
    doc.literal("</arrayName>");
    for (std::uint32_t i = 0; i < event_record::Parameters::count; ++i) {
      doc.literal("<parameter source='");
      doc.number(i);
      doc.literal("' value='");
      doc.number(r.entry<event_record::Parameters>(i).get<event_record::Parameter>());
      doc.literal("'/>");
    }
    doc.literal("<info>");
    doc.text(r.text<event_record::Info>());
    doc.literal("</info></event>");
  }
  if (count > 0) doc.literal("</eventSet>");
  return newString(env, doc.c_str());
}

}  // namespace subsystem

// The typed read: the log as the library filled it, its own time stamps
// kept. The buffer is too large for the stack and is taken from the heap.
RAID_NATIVE(jbyteArray, internal_NativeReads, events)(JNIEnv* env, jclass, jint controller) {
  namespace es = events_snapshot;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[es::kSize]());
  if (!buffer) {
    ScopedLocalRef<jclass> oom(env, env->FindClass("java/lang/OutOfMemoryError"));
    if (oom) env->ThrowNew(oom.get(), "no memory for the event log");
    return nullptr;
  }
  MutableByteView out(buffer.get(), es::kSize);
  std::uint32_t pair[2] = {event_log::kAllEvents, 0};
  i2_status status =
      i2_getHBAEvents(low16(controller), 0, 0, pair, buffer.get() + es::kBuffer, event_log::kBufferSize);
  out.put<std::int32_t>(es::kStatus, status);
  out.put<std::uint32_t>(es::kFirst, pair[0]);
  out.put<std::uint32_t>(es::kCount, pair[1]);
  return newByteArray(env, buffer.get(), es::kSize);
}
