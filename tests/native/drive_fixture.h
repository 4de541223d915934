// Shared by the physical drive, extent and enclosure tests: an attribute
// table that keeps its keys in order and records every put, and builders of
// the drive records the library is made to answer.
#pragma once

#include <string>
#include <vector>

#include "jni_fixture.h"
#include "raidlib/records.h"

namespace rt {

// com.kelvora.testsupport.OrderedTable: keys enumerate in the order added.
class OrderedTable {
 public:
  explicit OrderedTable(std::initializer_list<const char*> keys = {}) {
    JNIEnv* e = env();
    jclass c = e->FindClass("com/kelvora/testsupport/OrderedTable");
    table_ = e->NewObject(c, e->GetMethodID(c, "<init>", "()V"));
    add_ = e->GetMethodID(c, "add", "(Ljava/lang/Object;Ljava/lang/Object;)V");
    puts_ = e->GetMethodID(c, "puts", "()[Ljava/lang/String;");
    get_ = e->GetMethodID(c, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    noThrow();
    e->DeleteLocalRef(c);
    for (const char* k : keys) add(k, "?");
  }
  jobject obj() const { return table_; }
  void add(const char* key, const char* value) {
    jstring k = js(key), v = js(value);
    env()->CallVoidMethod(table_, add_, k, v);
    noThrow();
    env()->DeleteLocalRef(k);
    env()->DeleteLocalRef(v);
  }
  // Every put so far, as "key=value".
  std::vector<std::string> puts() const {
    JNIEnv* e = env();
    auto array = static_cast<jobjectArray>(e->CallObjectMethod(table_, puts_));
    noThrow();
    std::vector<std::string> out;
    for (jsize i = 0, n = e->GetArrayLength(array); i < n; ++i) {
      auto s = static_cast<jstring>(e->GetObjectArrayElement(array, i));
      out.push_back(str(s));
      e->DeleteLocalRef(s);
    }
    e->DeleteLocalRef(array);
    return out;
  }
  std::string at(const char* key) const {
    jstring k = js(key);
    auto v = static_cast<jstring>(env()->CallObjectMethod(table_, get_, k));
    noThrow();
    env()->DeleteLocalRef(k);
    std::string out = v ? str(v) : "<absent>";
    if (v) env()->DeleteLocalRef(v);
    return out;
  }

 private:
  jobject table_;
  jmethodID add_, puts_, get_;
};

struct ExtentSpec {
  std::uint16_t number;
  std::uint32_t flags;
  std::uint16_t array;
  std::uint64_t startLba, sectors;
};

// Writes `value` little-endian at `offset` of a record (failing the test,
// not running past the end, when it does not fit).
template <class T>
void put(std::vector<std::uint8_t>& record, std::size_t offset, T value) {
  if (offset + sizeof(T) > record.size()) {
    ADD_FAILURE() << "offset 0x" << std::hex << offset << " lies beyond the record";
    return;
  }
  raidlib::storeLe<T>(&record[offset], value);
}

// A physical drive information record (728 bytes) holding these extents:
// the count byte at 0xD7 says `count`, or the number of extents when
// negative; entries of 32 bytes from 0xD8 hold the extent number (u16 at 0),
// flags (u32 at 4), array (u16 at 8), first LBA (u64 at 0x10) and length
// (u64 at 0x18).
inline std::vector<std::uint8_t> driveInfo(const std::vector<ExtentSpec>& extents, int count = -1) {
  std::vector<std::uint8_t> r(0x2D8, 0);
  r[0xD7] = static_cast<std::uint8_t>(count < 0 ? extents.size() : static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < extents.size() && i < 16; ++i) {
    std::size_t e = 0xD8 + 32 * i;
    put<std::uint16_t>(r, e + 0x00, extents[i].number);
    put<std::uint32_t>(r, e + 0x04, extents[i].flags);
    put<std::uint16_t>(r, e + 0x08, extents[i].array);
    put<std::uint64_t>(r, e + 0x10, extents[i].startLba);
    put<std::uint64_t>(r, e + 0x18, extents[i].sectors);
  }
  return r;
}

template <class R>
void answer(const char* function, unsigned index, const R& record) {
  ASSERT_EQ(vx_test_set_answer(function, index, record.data(), record.size()), 0);
}

}  // namespace rt
