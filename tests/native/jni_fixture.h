// The embedded JVM of the native tests and small helpers over it.
//
// One JVM runs per test process, with -Xcheck:jni and a vfprintf hook that
// collects everything the JVM prints. Every test that derives from JniTest
// fails when the JVM printed a JNI warning or error during the test. Each
// bridge call runs inside its own local frame of 16 references, as a native
// method would, so that a leaked local reference per key or element shows.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/natives.h"
#include "vormex_test.h"

namespace rt {

JNIEnv* env();
// Everything the JVM printed so far.
std::string jvmOutput();

// A local Java string (null for a null pointer).
jstring js(const char* text);
jstring js(const std::string& text);

// java.util.Hashtable with the given keys (each mapped to "?") or pairs.
class Table {
 public:
  Table();
  explicit Table(std::initializer_list<const char*> keys);
  static Table of(std::initializer_list<std::pair<const char*, const char*>> pairs);
  // A table whose keys() enumerates the keys in the order given.
  static Table ordered(std::initializer_list<const char*> keys);
  static Table orderedOf(std::initializer_list<std::pair<const char*, const char*>> pairs);
  jobject obj() const { return table_; }
  void put(const std::string& key, const std::string& value);
  std::optional<std::string> get(const std::string& key) const;
  std::string at(const std::string& key) const;  // "<absent>" when missing
  int size() const;
  std::vector<std::pair<std::string, std::string>> entries() const;

 private:
  explicit Table(const char* javaClass);
  jobject table_;
};

// Whether each key of `table` (a Table or OrderedTable) reads the value
// given; the failure names every key that does not, with both values.
template <class T>
::testing::AssertionResult hasValues(const T& table,
                                     std::initializer_list<std::pair<const char*, std::string>> expected) {
  std::string wrong;
  for (const auto& [key, value] : expected) {
    std::string got = table.at(key);
    if (got != value) wrong += std::string("\n  ") + key + ": \"" + got + "\", expected \"" + value + "\"";
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "values that differ:" << wrong;
}

// java.util.Vector of Strings.
class List {
 public:
  List();
  jobject obj() const { return list_; }
  std::vector<std::string> items() const;

 private:
  jobject list_;
};

// Fails the test when a helper's call into Java left an exception.
void noThrow();

// Clears a pending exception and returns its class name ("" when none).
std::string takeException();

// Calls a bridge entry point inside a local frame of 16 references.
template <class F>
auto call(F&& f) -> decltype(f()) {
  JNIEnv* e = env();
  e->PushLocalFrame(16);
  auto result = f();
  if constexpr (std::is_pointer_v<decltype(result)>) {
    result = static_cast<decltype(result)>(e->PopLocalFrame(result));
  } else {
    e->PopLocalFrame(nullptr);
  }
  return result;
}

// The Java string's characters ("<null>" for null).
std::string str(jstring s);

// new cls(a, b) for a test-support class whose constructor takes a String
// and an int (the throwing tables and lists).
jobject newObject(const char* cls, const char* sig, jstring a, jint b);

// com.kelvora.testsupport.ThrowingTable: throws from the method `failing`
// names after `goodCalls` good calls ("nullKeys": keys() answers null; "":
// never), holding `keys`, each mapped to `value`.
jobject throwingTable(const std::string& failing, int goodCalls, const std::vector<std::string>& keys = {},
                      const std::string& value = "?");
// com.kelvora.testsupport.ThrowingList, throwing from `failing` likewise.
jobject throwingList(const char* failing, int goodCalls);

// A java.lang.Integer: a key or value that is not a String.
jobject boxedInt(int v);

// The elements of a java.util.Vector of Strings (empty for null or any
// other class).
std::vector<std::string> vectorItems(jobject list);

// Test base: resets the replacement library, opens the session, and checks
// the JVM's output afterwards.
class JniTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Replaces the machine with a JSON description (fails the test if bad).
  void loadMachine(const std::string& json);

  JNIEnv* env_ = nullptr;
  jclass cls_ = nullptr;  // stands in for the peer class of static natives

 private:
  std::size_t outputMark_ = 0;
};

// Last record a library function was given, as bytes.
std::vector<std::uint8_t> lastBuffer(const char* function, unsigned index);
std::vector<std::uint64_t> lastArgs(const char* function);

}  // namespace rt
