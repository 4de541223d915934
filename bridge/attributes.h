// The attribute-request loop shared by every apiGetAttribute, the key loop
// of the setters, the tables of keys, settings and actions, and the result
// list of discovery.
//
// An attribute table is a java.util.Dictionary: the caller puts the keys it
// wants, the bridge replaces each value. Keys are matched against a table of
// rows kept as data in compare order, ignoring ASCII letter case; the first
// row that matches formats the value. Each key's local references and
// characters are released before the next key is taken, and every call into
// Java is followed by an exception check that stops the loop.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string_view>

#include "bridge/jni_util.h"
#include "bridge/result_codes.h"
#include "bridge/value_text.h"

namespace bridge {

// ASCII letters compare equal to their other case; every other byte only
// to itself. Inline: the key loops call it for many rows per key.
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Differing bytes match only as the two cases of one letter.
  auto same = [](unsigned char x, unsigned char y) {
    if (x == y) return true;
    unsigned char lower = static_cast<unsigned char>(x | 0x20);
    return (x ^ y) == 0x20 && lower >= 'a' && lower <= 'z';
  };
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  // The last byte first: the keys of one family of rows (portALPE0 to
  // portALPE7) differ only there.
  std::size_t last = a.size() - 1;
  if (!same(static_cast<unsigned char>(a[last]), static_cast<unsigned char>(b[last]))) return false;
  for (std::size_t i = 0; i < last; ++i)
    if (!same(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// What answering one key did to the method's result.
struct Outcome {
  enum Kind : std::uint8_t { kKeep, kRecord, kStop };
  Kind kind = kKeep;
  std::int32_t status = 0;

  static constexpr Outcome keep() { return {kKeep, 0}; }
  // The key made a library call whose status becomes the pending result.
  static constexpr Outcome record(std::int32_t s) { return {kRecord, s}; }
  // The key failed in a way that ends the method with `s`, nothing put.
  static constexpr Outcome stop(std::int32_t s) { return {kStop, s}; }
};

// The tables of names. Every key, setting, action and object kind a method
// knows is a row of a table kept in compare order, and findRow is the one
// lookup over all of them: the first row whose name equals `name`, ignoring
// ASCII letter case, or null.
template <class Row, std::size_t N>
const Row* findRow(const Row (&rows)[N], std::string_view name) {
  // Most rows differ from the name in length, which is checked here, inline,
  // before the characters are compared.
  for (const Row& row : rows)
    if (row.name.size() == name.size() && equalsIgnoreCase(row.name, name)) return &row;
  return nullptr;
}

// One known key: its name, the formatter and a small argument for it (a
// port or sensor number, a field selector) so that rows can share code.
template <class Ctx>
struct KeyRow {
  std::string_view name;
  Outcome (*answer)(Ctx& ctx, int arg, ValueText& value);
  int arg = 0;
};

// One setting: its name and what storing a value does (to a record of the
// context, or through a library call). `apply` answers false when it refuses
// the value.
template <class Ctx>
struct SettingRow {
  std::string_view name;
  bool (*apply)(Ctx& ctx, int arg, std::string_view value);
  int arg = 0;
};

// One action (or object kind): its name and the library calls it makes.
template <class Ctx, class Result = jint>
struct ActionRow {
  std::string_view name;
  Result (*run)(Ctx& ctx);
};

// Runs the action named `name`; `unknown` when no row has that name.
template <class Ctx, class Result, std::size_t N>
Result runAction(const ActionRow<Ctx, Result> (&rows)[N], std::string_view name, Ctx& ctx, Result unknown) {
  const ActionRow<Ctx, Result>* row = findRow(rows, name);
  return row != nullptr ? row->run(ctx) : unknown;
}

// The caller's attribute table, walked key by key.
class AttributeTable {
 public:
  explicit AttributeTable(JNIEnv* env) : env_(env), enumeration_(env), stringClass_(env), key_(env) {}
  AttributeTable(const AttributeTable&) = delete;
  AttributeTable& operator=(const AttributeTable&) = delete;
  ~AttributeTable() { dropKey(); }

  // Looks up keys/put (and get, for setters) on the table's class, calls
  // keys() and looks up the enumeration's methods. False when Java threw.
  // `anyString`, a String argument of the call when there is one, gives the
  // class that keys are checked against for less than finding it by name.
  bool open(jobject table, bool withGet, jstring anyString = nullptr);
  // Advances to the next key; false at the end or when Java threw.
  bool next();
  // True when the walk stopped because of a pending Java exception.
  bool failed() const { return pending(env_); }

  // The current key, when it is a java.lang.String (else isString() is false).
  bool isString() const { return keyChars_ != nullptr; }
  std::string_view key() const { return std::string_view(keyChars_, keyLength_); }

  // put(current key, value). False when Java threw.
  bool put(const char* value);
  // put(key, value) with a new key string: the fixed attributes of drives.
  bool putAttribute(const char* key, const char* value);
  // get(current key) when it is a String: copies its characters into `out`
  // and returns true; false when absent, not a String, or Java threw.
  bool getString(std::string& out);

 private:
  void dropKey();
  // Notes that Java threw (the exception is pending) and answers false.
  bool stop() {
    stopped_ = true;
    return false;
  }

  JNIEnv* env_;
  jobject table_ = nullptr;
  jmethodID put_ = nullptr;
  jmethodID get_ = nullptr;
  jmethodID hasMore_ = nullptr;
  jmethodID nextElement_ = nullptr;
  ScopedLocalRef<jobject> enumeration_;
  ScopedLocalRef<jclass> stringClass_;
  ScopedLocalRef<jobject> key_;
  const char* keyChars_ = nullptr;
  std::size_t keyLength_ = 0;
  bool stopped_ = false;
};

// How a loop treats a key no row knows.
enum class UnknownKey : std::uint8_t {
  kPutDefault,  // answered with the default value; the result becomes 256
  kPassOver,    // left as the caller gave it; the result is not changed
};

struct LoopStyle {
  const char* defaultValue;  // value text each key starts from
  UnknownKey unknown;
};

// Runs the attribute-request loop over an opened table. Returns the method's
// result: `initial`, changed by every key that records a status or is
// unknown (last event wins); a stopping key's status; kJavaException when
// Java threw. A key that is not a String is passed over and counts as
// unknown.
template <class Ctx, std::size_t N>
NativeResult answerKeys(AttributeTable& table, const KeyRow<Ctx> (&rows)[N], Ctx& ctx, LoopStyle style,
                        jint initial = 0) {
  jint result = initial;
  while (table.next()) {
    if (!table.isString()) {
      if (style.unknown == UnknownKey::kPutDefault) result = kUnknownKey;
      continue;
    }
    ValueText value(style.defaultValue);
    const KeyRow<Ctx>* row = findRow(rows, table.key());
    if (row == nullptr) {
      if (style.unknown == UnknownKey::kPassOver) continue;
      result = kUnknownKey;
    } else {
      Outcome outcome = row->answer(ctx, row->arg, value);
      if (outcome.kind == Outcome::kStop) return outcome.status;
      if (outcome.kind == Outcome::kRecord) result = outcome.status;
    }
    if (!table.put(value.c_str())) return kJavaException;
  }
  if (table.failed()) return kJavaException;
  return result;
}

// The setter loop: calls apply(key, valueText) for every String key whose
// value is a String, in enumeration order. Keys or values of other types
// are passed over. Returns false when Java threw.
template <class Apply>
bool forEachSetting(AttributeTable& table, Apply&& apply) {
  std::string value;
  while (table.next()) {
    if (!table.isString()) continue;
    if (!table.getString(value)) {
      if (table.failed()) return false;
      continue;
    }
    apply(table.key(), std::string_view(value));
  }
  return !table.failed();
}

// What the setter loop over a table of setting rows did.
struct SettingsApplied {
  bool javaThrew = false;
  bool refused = false;  // some row refused its value
};

// The setter loop over `rows`: each key that names a row stores its value;
// any other key is ignored. When a key occurs more than once, the last
// value wins.
template <class Ctx, std::size_t N>
SettingsApplied applySettings(AttributeTable& table, const SettingRow<Ctx> (&rows)[N], Ctx& ctx) {
  SettingsApplied applied;
  applied.javaThrew = !forEachSetting(table, [&](std::string_view key, std::string_view text) {
    const SettingRow<Ctx>* row = findRow(rows, key);
    if (row != nullptr && !row->apply(ctx, row->arg, text)) applied.refused = true;
  });
  return applied;
}

// The result list of discovery: a java.util.Collection of Strings.
class ResultList {
 public:
  explicit ResultList(JNIEnv* env) : env_(env) {}
  // Looks up add (and contains); false when Java threw.
  bool open(jobject list, bool withContains);
  // add(text); false when Java threw.
  bool add(const char* text);
  // add(text) unless contains(text); false when Java threw.
  bool addUnique(const char* text);

 private:
  JNIEnv* env_;
  jobject list_ = nullptr;
  jmethodID add_ = nullptr;
  jmethodID contains_ = nullptr;
};

}  // namespace bridge
