// Every native method of the bridge, with what each of its arguments is, so
// that the fuzzers and the bad-input tests can call each one with arguments
// of their own making. Adding a method to the robustness checks is one row.
//
// Argument roles, one letter per argument after the class:
//   u  string, not read             s  subsystem number
//   c  controller index             l  logical drive index
//   p  physical drive index         e  extent index
//   n  enclosure number             k  object kind of a discovery
//   a  action name                  x  action parameter text
//   t  attribute table              L  result list
//   i  ignored (the method is a stub)
// The object names the vocabulary lists (tests/robustness/vocabulary.txt)
// that the method's keys, actions or kinds come from. A method that is still
// a stub has only 'i' roles; its row gets the roles of its arguments when it
// is built (controller index "c", attribute table "t" and so on).
#pragma once

#include <jni.h>

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "bridge/natives.h"

namespace robustness {

// Makes the argument of one role; called once per argument, in order.
class Args {
 public:
  virtual ~Args() = default;
  virtual jobject make(char role) = 0;
};

// What a native method returned.
struct Result {
  bool isText = false;
  jint code = 0;
  jstring text = nullptr;
};

template <class R, class... P>
constexpr std::size_t arity(R (*)(JNIEnv*, jclass, P...)) {
  return sizeof...(P);
}

template <class R, class... P, std::size_t... I>
Result invokeArgs(R (*fn)(JNIEnv*, jclass, P...), JNIEnv* env, jclass cls, const jobject* v,
                  std::index_sequence<I...>) {
  Result r;
  if constexpr (std::is_same_v<R, jstring>) {
    r.isText = true;
    r.text = fn(env, cls, static_cast<P>(v[I])...);
  } else {
    r.code = fn(env, cls, static_cast<P>(v[I])...);
  }
  return r;
}

// Makes every argument first, in order, then calls the method.
template <class R, class... P>
Result invokeWith(R (*fn)(JNIEnv*, jclass, P...), JNIEnv* env, jclass cls, const char* roles, Args& args) {
  jobject v[sizeof...(P) + 1] = {};
  for (std::size_t i = 0; i < sizeof...(P); ++i) v[i] = args.make(roles[i]);
  return invokeArgs(fn, env, cls, v, std::index_sequence_for<P...>());
}

struct NativeMethod {
  const char* name;    // "Class.method"
  const char* roles;   // one letter per argument
  const char* object;  // vocabulary prefix, "" for none
  Result (*invoke)(JNIEnv* env, jclass cls, Args& args);

  bool is(std::string_view suffix) const {
    std::string_view n(name);
    return n.size() >= suffix.size() && n.substr(n.size() - suffix.size()) == suffix;
  }
  bool stub() const { return roles[0] == 'i'; }
};

#define RAID_METHOD(cls, method, roles, object)                                                         \
  NativeMethod {                                                                                        \
    #cls "." #method, roles, object, [](JNIEnv* env, jclass c, Args& args) {                            \
      static_assert(sizeof(roles) - 1 == arity(&Java_com_kelvora_raid_##cls##_##method),                \
                    "one role per argument");                                                           \
      return invokeWith(&Java_com_kelvora_raid_##cls##_##method, env, c, roles, args);                  \
    }                                                                                                   \
  }

inline const NativeMethod kNativeMethods[] = {
    RAID_METHOD(Host, apiInitiate, "", ""),
    RAID_METHOD(Host, apiFinalize, "", ""),
    RAID_METHOD(Host, apiDiscover, "L", ""),
    RAID_METHOD(Host, bridgeVersion, "", ""),
    RAID_METHOD(Host, simulatorVersion, "", ""),
    RAID_METHOD(Subsystem, apiDiscover, "sL", "subsystem"),
    RAID_METHOD(Subsystem, apiGetAttribute, "st", "subsystem"),
    RAID_METHOD(Subsystem, apiGetUISchema, "s", "subsystem"),
    RAID_METHOD(Subsystem, apiSetAttribute, "ii", "subsystem"),
    RAID_METHOD(Subsystem, apiAction, "iii", "subsystem"),
    RAID_METHOD(Controller, apiDiscover, "uckL", "controller"),
    RAID_METHOD(Controller, apiGetAttribute, "sct", "controller"),
    RAID_METHOD(Controller, apiSetAttribute, "uct", "controller"),
    RAID_METHOD(Controller, apiAction, "ucax", "controller"),
    RAID_METHOD(Controller, getEvents, "uc", "controller"),
    RAID_METHOD(LogicalDrive, apiGetAttribute, "uclt", "logicalDrive"),
    RAID_METHOD(LogicalDrive, apiSetAttribute, "uclt", "logicalDrive"),
    RAID_METHOD(LogicalDrive, apiAction, "uclax", "logicalDrive"),
    RAID_METHOD(LogicalDrive, apiDiscover, "iiii", "logicalDrive"),
    RAID_METHOD(PhysicalDrive, apiDiscover, "ucpL", "physicalDrive"),
    RAID_METHOD(PhysicalDrive, apiGetAttribute, "ucpt", "physicalDrive"),
    RAID_METHOD(PhysicalDrive, apiSetAttribute, "ucpt", "physicalDrive"),
    RAID_METHOD(PhysicalDrive, apiAction, "ucpax", "physicalDrive"),
    RAID_METHOD(Extend, apiGetAttribute, "ucpet", "extent"),
    RAID_METHOD(Extend, apiAction, "ucpeax", "extent"),
    RAID_METHOD(Extend, apiSetAttribute, "iiiii", "extent"),
    RAID_METHOD(Enclosure, apiGetAttribute, "ucnt", "enclosure"),
    RAID_METHOD(Enclosure, apiSetAttribute, "iiii", "enclosure"),
    RAID_METHOD(Enclosure, apiAction, "iiiii", "enclosure"),
    RAID_METHOD(Enclosure, apiDiscover, "iiii", "enclosure"),
    RAID_METHOD(Battery, apiGetAttribute, "uct", "battery"),
    RAID_METHOD(Battery, apiSetAttribute, "iii", "battery"),
    RAID_METHOD(Battery, apiAction, "iiii", "battery"),
};

#undef RAID_METHOD

inline constexpr std::size_t kNativeMethodCount = sizeof(kNativeMethods) / sizeof(kNativeMethods[0]);
// The application's 31 methods, the bridge's version and the simulating
// library's.
static_assert(kNativeMethodCount == 33, "every native method has a row");

}  // namespace robustness
