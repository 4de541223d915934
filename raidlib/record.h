// Bounds-checked little-endian access to the RAID library's fixed-layout
// records. A record is a zero-initialised byte array of its documented size;
// named fields are types carrying their offset and width, so that reading or
// writing a field that would run past the record fails to compile. Arrays of
// entries inside a record (extents, sensors, log entries) are EntryFields:
// entry<F>(i) gives one entry as a view whose fields are typed the same way
// and which fails rather than reading past the end. Offsets that are only
// known at run time go through ByteView, whose reads yield a fallback
// instead of running past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace raidlib {

// The rule a field's raw value reads by, declared with the field (see
// Record::value): as it is; 0 reads as a fixed value (a count the library
// leaves 0 for its default); 0 reads as another field of the same record;
// or the value shown is the raw one in thousandths.
struct AsIs {};
template <unsigned V>
struct ZeroReadsAs {};
template <class Other>
struct ZeroReadsField {};
struct Thousandths {};

// A fixed-width unsigned or signed integer field at a byte offset, and the
// rule its value reads by.
template <typename T, std::size_t Off, class Rule = AsIs>
struct Field {
  static_assert(std::is_integral_v<T>, "fields are integers");
  using type = T;
  using rule = Rule;
  static constexpr std::size_t offset = Off;
  static constexpr std::size_t width = sizeof(T);
};

// A field's value by its rule, from a record or entry `r` (anything with
// get<F>()).
template <class Rule>
struct FieldRule {
  template <class F, class R>
  static typename F::type value(const R& r) {
    return r.template get<F>();
  }
};
template <unsigned V>
struct FieldRule<ZeroReadsAs<V>> {
  template <class F, class R>
  static typename F::type value(const R& r) {
    typename F::type v = r.template get<F>();
    return v != 0 ? v : static_cast<typename F::type>(V);
  }
};
template <class Other>
struct FieldRule<ZeroReadsField<Other>> {
  template <class F, class R>
  static auto value(const R& r) {
    using T = std::common_type_t<typename F::type, typename Other::type>;
    typename F::type v = r.template get<F>();
    return v != 0 ? static_cast<T>(v) : static_cast<T>(r.template get<Other>());
  }
};
template <>
struct FieldRule<Thousandths> {
  template <class F, class R>
  static double value(const R& r) {
    return static_cast<double>(r.template get<F>()) * 0.001;
  }
};

// One declaration per field. The fields of a record the typed API decodes
// are listed once, in a list macro RAIDLIB_FIELDS_<record>(F, E, K) of rows
//   F(Name, Kind, Offset, Width, Unit, Rule)   a field
//   E(Name, Offset, EntrySize, Count)          an array of entries
//   K(Name, Type, Value)                       a value the fields hold (a flag
//                                              bit, a code) or a fixed reading
// which records.h expands into the record's field types here and
// tools/layout_java.cpp into the Java decoder's typed layout, so that a
// field's width, signedness and rule are chosen once. Kinds: U8, U16, U32,
// U64 (unsigned), I32 (signed), W32 (a 32-bit word of flags, or a size the
// Java side keeps in an int), TEXT (Width bytes, up to the first NUL or the
// field's end), WORDS (a version: four u32, major first). Unit is text, ""
// for none. Rule: RAIDLIB_AS_IS, RAIDLIB_ZERO_READS(v) (0 reads as v),
// RAIDLIB_ZERO_READS_FIELD(Other) (0 reads as the record's field Other,
// listed before), RAIDLIB_THOUSANDTHS (shown as the raw value x 0.001).
#define RAIDLIB_AS_IS ::raidlib::AsIs
#define RAIDLIB_ZERO_READS(v) ::raidlib::ZeroReadsAs<v>
#define RAIDLIB_ZERO_READS_FIELD(Other) ::raidlib::ZeroReadsField<Other>
#define RAIDLIB_THOUSANDTHS ::raidlib::Thousandths
#define RAIDLIB_CPP_U8(Off, Rule) ::raidlib::Field<std::uint8_t, Off, Rule>
#define RAIDLIB_CPP_U16(Off, Rule) ::raidlib::Field<std::uint16_t, Off, Rule>
#define RAIDLIB_CPP_U32(Off, Rule) ::raidlib::Field<std::uint32_t, Off, Rule>
#define RAIDLIB_CPP_W32(Off, Rule) ::raidlib::Field<std::uint32_t, Off, Rule>
#define RAIDLIB_CPP_I32(Off, Rule) ::raidlib::Field<std::int32_t, Off, Rule>
#define RAIDLIB_CPP_U64(Off, Rule) ::raidlib::Field<std::uint64_t, Off, Rule>
#define RAIDLIB_CPP_TEXT_(Off, Width) ::raidlib::TextField<Off, Width>
#define RAIDLIB_CPP_WORDS_(Off) ::raidlib::EntryField<Off, 4, 4>
#define RAIDLIB_CPP_FIELD_U8(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_U8(Off, Rule);
#define RAIDLIB_CPP_FIELD_U16(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_U16(Off, Rule);
#define RAIDLIB_CPP_FIELD_U32(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_U32(Off, Rule);
#define RAIDLIB_CPP_FIELD_W32(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_W32(Off, Rule);
#define RAIDLIB_CPP_FIELD_I32(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_I32(Off, Rule);
#define RAIDLIB_CPP_FIELD_U64(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_U64(Off, Rule);
#define RAIDLIB_CPP_FIELD_TEXT(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_TEXT_(Off, Width);
#define RAIDLIB_CPP_FIELD_WORDS(Name, Off, Width, Rule) using Name = RAIDLIB_CPP_WORDS_(Off);
#define RAIDLIB_CPP_FIELD(Name, Kind, Off, Width, Unit, Rule) \
  RAIDLIB_CPP_FIELD_##Kind(Name, Off, Width, Rule)            \
  static_assert(Name::width == (Width), #Name ": the width is not its kind's");
#define RAIDLIB_CPP_ENTRIES(Name, Off, Size, Count) using Name = ::raidlib::EntryField<Off, Size, Count>;
#define RAIDLIB_CPP_VALUE(Name, Type, Value) inline constexpr Type k##Name = Value;
#define RAIDLIB_DECLARE_FIELDS(List) List(RAIDLIB_CPP_FIELD, RAIDLIB_CPP_ENTRIES, RAIDLIB_CPP_VALUE)

// A text field: NUL-terminated inside its width, or running to its end.
template <std::size_t Off, std::size_t Len>
struct TextField {
  static constexpr std::size_t offset = Off;
  static constexpr std::size_t width = Len;
};

// A block of bytes (an array of entries) inside a record.
template <std::size_t Off, std::size_t Len>
struct BlockField {
  static constexpr std::size_t offset = Off;
  static constexpr std::size_t width = Len;
};

// An array of `Count` entries of `Size` bytes each, starting at `Off`: a
// block of the record (block<>() gives all of it) whose entries are read
// one at a time through entry<>(i), with fields typed like a record's own.
template <std::size_t Off, std::size_t Size, std::size_t Count>
struct EntryField : BlockField<Off, Size * Count> {
  static_assert(Size > 0 && Count > 0, "an entry array holds entries");
  static constexpr std::size_t entrySize = Size;
  static constexpr std::size_t count = Count;
};

// Little-endian loads and stores at any alignment. On a little-endian
// machine they are one word-wide unaligned access (memcpy of the word's
// size, which compilers emit as one move); elsewhere the word is assembled
// byte by byte.
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define RAIDLIB_LITTLE_ENDIAN_HOST 1
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64) || defined(_M_ARM64))
#define RAIDLIB_LITTLE_ENDIAN_HOST 1
#else
#define RAIDLIB_LITTLE_ENDIAN_HOST 0
#endif

template <typename T>
inline T loadLe(const std::uint8_t* p) {
  using U = std::make_unsigned_t<T>;
  U v = 0;
#if RAIDLIB_LITTLE_ENDIAN_HOST
  std::memcpy(&v, p, sizeof v);
#else
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (static_cast<U>(p[i]) << (8 * i)));
#endif
  return static_cast<T>(v);
}

template <typename T>
inline void storeLe(std::uint8_t* p, T value) {
  using U = std::make_unsigned_t<T>;
  U v = static_cast<U>(value);
#if RAIDLIB_LITTLE_ENDIAN_HOST
  std::memcpy(p, &v, sizeof v);
#else
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
#endif
}

// Read-only window over bytes; every access is checked against its length.
class ByteView {
 public:
  constexpr ByteView() = default;
  constexpr ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  ByteView(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool holds(std::size_t off, std::size_t len) const { return off <= size_ && len <= size_ - off; }

  // The integer at `off`, or `fallback` when it does not lie inside the view.
  template <typename T>
  T get(std::size_t off, T fallback = 0) const {
    return holds(off, sizeof(T)) ? loadLe<T>(data_ + off) : fallback;
  }
  std::uint8_t u8(std::size_t off) const { return get<std::uint8_t>(off); }
  std::uint16_t u16(std::size_t off) const { return get<std::uint16_t>(off); }
  std::uint32_t u32(std::size_t off) const { return get<std::uint32_t>(off); }
  std::uint64_t u64(std::size_t off) const { return get<std::uint64_t>(off); }

  // The part of [off, off + len) that lies inside the view (possibly empty).
  ByteView sub(std::size_t off, std::size_t len) const {
    if (off >= size_) return {};
    std::size_t avail = size_ - off;
    return ByteView(data_ + off, len < avail ? len : avail);
  }

  // Text at `off`: up to its first NUL, the field width or the view's end.
  std::string_view text(std::size_t off, std::size_t width) const {
    ByteView field = sub(off, width);
    const void* nul = field.size_ ? std::memchr(field.data_, 0, field.size_) : nullptr;
    std::size_t len = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field.data_) : field.size_;
    return std::string_view(reinterpret_cast<const char*>(field.data_), len);
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Writable window; writes that would not fit are refused and return false.
class MutableByteView : public ByteView {
 public:
  MutableByteView() = default;
  MutableByteView(void* data, std::size_t size) : ByteView(data, size), mut_(static_cast<std::uint8_t*>(data)) {}

  std::uint8_t* mutableData() const { return mut_; }

  template <typename T>
  bool put(std::size_t off, T value) const {
    if (!holds(off, sizeof(T))) return false;
    storeLe<T>(mut_ + off, value);
    return true;
  }
  // Copies `text` into a field of `width` bytes, zero-filling the rest;
  // `terminate` demands room for a final NUL. Refuses text that does not fit.
  bool putText(std::size_t off, std::size_t width, std::string_view text, bool terminate) const {
    if (!holds(off, width)) return false;
    if (text.size() + (terminate ? 1 : 0) > width) return false;
    std::memset(mut_ + off, 0, width);
    if (!text.empty()) std::memcpy(mut_ + off, text.data(), text.size());
    return true;
  }
  MutableByteView sub(std::size_t off, std::size_t len) const {
    ByteView v = ByteView::sub(off, len);
    return v.size() ? MutableByteView(mut_ + off, v.size()) : MutableByteView();
  }
  void zero() const {
    if (size()) std::memset(mut_, 0, size());
  }

 private:
  std::uint8_t* mut_ = nullptr;
};

template <std::size_t Size>
class EntryView;
template <class F>
EntryView<F::entrySize> entryAt(const ByteView& view, std::size_t i);

// One entry of an entry array, `Size` bytes. Its fields are checked against
// the entry's size at compile time. An entry that does not lie wholly
// inside what was read (an index past the array or past the buffer) gives
// an invalid view, whose fields read 0: it fails rather than reading past
// the end.
template <std::size_t Size>
class EntryView {
 public:
  static constexpr std::size_t kSize = Size;

  EntryView() = default;
  explicit EntryView(ByteView bytes) : bytes_(bytes.size() == Size ? bytes : ByteView()) {}

  bool valid() const { return bytes_.size() == Size; }
  explicit operator bool() const { return valid(); }

  template <class F>
  typename F::type get() const {
    static_assert(F::offset + F::width <= Size, "field runs past the entry");
    return bytes_.get<typename F::type>(F::offset);
  }
  template <class F>
  std::string_view text() const {
    static_assert(F::offset + F::width <= Size, "field runs past the entry");
    return bytes_.text(F::offset, F::width);
  }
  template <class F>
  ByteView block() const {
    static_assert(F::offset + F::width <= Size, "field runs past the entry");
    return bytes_.sub(F::offset, F::width);
  }
  // Entry `i` of an entry array inside this entry.
  template <class F>
  EntryView<F::entrySize> entry(std::size_t i) const {
    static_assert(F::offset + F::width <= Size, "entries run past the entry");
    return entryAt<F>(bytes_, i);
  }
  ByteView bytes() const { return bytes_; }

 private:
  ByteView bytes_;
};

// A writable entry; writes to an invalid one are dropped and answer false.
template <std::size_t Size>
class MutableEntryView : public EntryView<Size> {
 public:
  MutableEntryView() = default;
  explicit MutableEntryView(MutableByteView bytes)
      : EntryView<Size>(bytes), bytes_(bytes.size() == Size ? bytes : MutableByteView()) {}

  template <class F>
  bool set(typename F::type value) const {
    static_assert(F::offset + F::width <= Size, "field runs past the entry");
    return bytes_.put<typename F::type>(F::offset, value);
  }

 private:
  MutableByteView bytes_;
};

// Where entry `i` of the entry array F starts in a buffer of `size` bytes;
// kNoEntry when `i` is past the array or the entry does not lie wholly
// inside the buffer.
inline constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
template <class F>
constexpr std::size_t entryOffset(std::size_t size, std::size_t i) {
  if (i >= F::count) return kNoEntry;
  std::size_t off = F::offset + i * F::entrySize;
  return off <= size && F::entrySize <= size - off ? off : kNoEntry;
}

// Entry `i` of the entry array F inside `view`, a buffer whose size is only
// known at run time (invalid where entryOffset finds none).
template <class F>
EntryView<F::entrySize> entryAt(const ByteView& view, std::size_t i) {
  std::size_t off = entryOffset<F>(view.size(), i);
  return off == kNoEntry ? EntryView<F::entrySize>() : EntryView<F::entrySize>(view.sub(off, F::entrySize));
}
template <class F>
MutableEntryView<F::entrySize> entryAt(const MutableByteView& view, std::size_t i) {
  std::size_t off = entryOffset<F>(view.size(), i);
  return off == kNoEntry ? MutableEntryView<F::entrySize>()
                         : MutableEntryView<F::entrySize>(view.sub(off, F::entrySize));
}

// A record of exactly N bytes, zeroed on construction.
template <std::size_t N>
class Record {
 public:
  static constexpr std::size_t kSize = N;

  void* data() { return bytes_; }
  const void* data() const { return bytes_; }
  static constexpr std::size_t size() { return N; }
  void clear() { std::memset(bytes_, 0, N); }

  template <class F>
  typename F::type get() const {
    static_assert(F::offset + F::width <= N, "field runs past the record");
    return loadLe<typename F::type>(bytes_ + F::offset);
  }
  template <class F>
  void set(typename F::type value) {
    static_assert(F::offset + F::width <= N, "field runs past the record");
    storeLe<typename F::type>(bytes_ + F::offset, value);
  }
  // The field's value by its rule (get<F>() is the raw value).
  template <class F>
  auto value() const {
    return FieldRule<typename F::rule>::template value<F>(*this);
  }
  template <class F>
  std::string_view text() const {
    static_assert(F::offset + F::width <= N, "field runs past the record");
    return view().text(F::offset, F::width);
  }
  template <class F>
  ByteView block() const {
    static_assert(F::offset + F::width <= N, "field runs past the record");
    return view().sub(F::offset, F::width);
  }
  template <class F>
  MutableByteView block() {
    static_assert(F::offset + F::width <= N, "field runs past the record");
    return view().sub(F::offset, F::width);
  }

  // Entry `i` of the entry array F (invalid when `i` is past the array).
  template <class F>
  EntryView<F::entrySize> entry(std::size_t i) const {
    static_assert(F::offset + F::width <= N, "entries run past the record");
    return entryAt<F>(view(), i);
  }
  template <class F>
  MutableEntryView<F::entrySize> entry(std::size_t i) {
    static_assert(F::offset + F::width <= N, "entries run past the record");
    return entryAt<F>(view(), i);
  }

  ByteView view() const { return ByteView(bytes_, N); }
  MutableByteView view() { return MutableByteView(bytes_, N); }

 private:
  alignas(8) std::uint8_t bytes_[N] = {};
};

}  // namespace raidlib

namespace raidlib {

// Field access on a view whose size is only known at run time (a caller's
// buffer, a list entry): out-of-range reads give 0, writes are dropped.
template <class F>
typename F::type getField(const ByteView& view) {
  return view.get<typename F::type>(F::offset);
}
template <class F>
bool putField(const MutableByteView& view, typename F::type value) {
  return view.put<typename F::type>(F::offset, value);
}
template <class F>
std::string_view textField(const ByteView& view) {
  return view.text(F::offset, F::width);
}

}  // namespace raidlib
