// The exported native methods of the peer classes of com.kelvora.raid, one
// row per method. All are static methods: the second argument is the class.
//
// Each row makes two functions. The exported one, Java_com_kelvora_raid_
// <Class>_<method>, is the boundary: it runs the method's body and catches
// every C++ exception there (bridge/boundary.cpp), so that none reaches the
// JVM. The body is bridge::natives::<Class>_<method>, defined in the
// method's source file with RAID_NATIVE(ret, Class, method)(arguments), its
// argument list checked against the row; an int method's body answers a
// NativeResult, which keeps "Java threw" apart from every result code.
#pragma once

#include <jni.h>

#include "bridge/jni_util.h"

// X(Java return type, class, method, parameter list, the names passed on).
#define RAID_NATIVE_METHODS(X)                                                                                   \
  X(jint, Host, apiInitiate, (JNIEnv * env, jclass clazz), (env, clazz))                                         \
  X(jint, Host, apiFinalize, (JNIEnv * env, jclass clazz), (env, clazz))                                         \
  X(jint, Host, apiDiscover, (JNIEnv * env, jclass clazz, jobject list), (env, clazz, list))                      \
  X(jint, Subsystem, apiDiscover, (JNIEnv * env, jclass clazz, jstring subsystem, jobject list),                 \
    (env, clazz, subsystem, list))                                                                               \
  X(jint, Subsystem, apiGetAttribute, (JNIEnv * env, jclass clazz, jstring subsystem, jobject table),            \
    (env, clazz, subsystem, table))                                                                              \
  X(jstring, Subsystem, apiGetUISchema, (JNIEnv * env, jclass clazz, jstring subsystem), (env, clazz, subsystem)) \
  X(jint, Subsystem, apiSetAttribute, (JNIEnv * env, jclass clazz, jstring a, jobject b), (env, clazz, a, b))    \
  X(jint, Subsystem, apiAction, (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c),                   \
    (env, clazz, a, b, c))                                                                                       \
  X(jint, Controller, apiDiscover,                                                                               \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring kind, jobject list),             \
    (env, clazz, subsystem, controller, kind, list))                                                             \
  X(jint, Controller, apiGetAttribute,                                                                           \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jobject table),                          \
    (env, clazz, subsystem, controller, table))                                                                  \
  X(jint, Controller, apiSetAttribute,                                                                           \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jobject table),                          \
    (env, clazz, subsystem, controller, table))                                                                  \
  X(jint, Controller, apiAction,                                                                                 \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring action, jstring parameters),     \
    (env, clazz, subsystem, controller, action, parameters))                                                     \
  X(jstring, Controller, getEvents, (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller),         \
    (env, clazz, subsystem, controller))                                                                         \
  X(jint, LogicalDrive, apiGetAttribute,                                                                         \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring logicalDrive, jobject table),     \
    (env, clazz, subsystem, controller, logicalDrive, table))                                                    \
  X(jint, LogicalDrive, apiSetAttribute,                                                                         \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring logicalDrive, jobject table),     \
    (env, clazz, subsystem, controller, logicalDrive, table))                                                    \
  X(jint, LogicalDrive, apiAction,                                                                               \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring logicalDrive, jstring action,     \
     jstring parameters),                                                                                        \
    (env, clazz, subsystem, controller, logicalDrive, action, parameters))                                       \
  X(jint, LogicalDrive, apiDiscover, (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c, jobject d),   \
    (env, clazz, a, b, c, d))                                                                                    \
  X(jint, PhysicalDrive, apiDiscover,                                                                            \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring physicalDrive, jobject list),     \
    (env, clazz, subsystem, controller, physicalDrive, list))                                                    \
  X(jint, PhysicalDrive, apiGetAttribute,                                                                        \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring physicalDrive, jobject table),    \
    (env, clazz, subsystem, controller, physicalDrive, table))                                                   \
  X(jint, PhysicalDrive, apiSetAttribute,                                                                        \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring physicalDrive, jobject table),    \
    (env, clazz, subsystem, controller, physicalDrive, table))                                                   \
  X(jint, PhysicalDrive, apiAction,                                                                              \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring physicalDrive, jstring action,    \
     jstring parameters),                                                                                        \
    (env, clazz, subsystem, controller, physicalDrive, action, parameters))                                      \
  X(jint, Extend, apiGetAttribute,                                                                               \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring physicalDrive, jstring extent,    \
     jobject table),                                                                                             \
    (env, clazz, subsystem, controller, physicalDrive, extent, table))                                           \
  X(jint, Extend, apiAction,                                                                                     \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring physicalDrive, jstring extent,    \
     jstring action, jstring parameters),                                                                        \
    (env, clazz, subsystem, controller, physicalDrive, extent, action, parameters))                              \
  X(jint, Extend, apiSetAttribute,                                                                               \
    (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c, jstring d, jobject e), (env, clazz, a, b, c, d, e)) \
  X(jint, Enclosure, apiGetAttribute,                                                                            \
    (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jstring enclosure, jobject table),        \
    (env, clazz, subsystem, controller, enclosure, table))                                                       \
  X(jint, Enclosure, apiSetAttribute, (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c, jobject d),  \
    (env, clazz, a, b, c, d))                                                                                    \
  X(jint, Enclosure, apiAction,                                                                                  \
    (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c, jstring d, jstring e), (env, clazz, a, b, c, d, e)) \
  X(jint, Enclosure, apiDiscover, (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c, jobject d),      \
    (env, clazz, a, b, c, d))                                                                                    \
  X(jint, Battery, apiGetAttribute, (JNIEnv * env, jclass clazz, jstring subsystem, jstring controller, jobject table), \
    (env, clazz, subsystem, controller, table))                                                                  \
  X(jint, Battery, apiSetAttribute, (JNIEnv * env, jclass clazz, jstring a, jstring b, jobject c),               \
    (env, clazz, a, b, c))                                                                                       \
  X(jint, Battery, apiAction, (JNIEnv * env, jclass clazz, jstring a, jstring b, jstring c, jstring d),          \
    (env, clazz, a, b, c, d))

// Natives beside the application's 31, made and guarded the same way.
//
// The typed reads of com.kelvora.raid.api: one call per object answers the
// library's records for it in one byte[] (layouts in raidlib/snapshots.h);
// the controller's, the largest and the most read, fills the caller's.
#define RAID_ADDED_NATIVE_METHODS(X)                                                                            \
  X(jstring, Host, bridgeVersion, (JNIEnv * env, jclass clazz), (env, clazz))                                   \
  X(jstring, Host, simulatorVersion, (JNIEnv * env, jclass clazz), (env, clazz))                                \
  X(jint, internal_NativeReads, controller,                                                                         \
    (JNIEnv * env, jclass clazz, jbyteArray into, jint subsystem, jint controller),                             \
    (env, clazz, into, subsystem, controller))                                                                  \
  X(jbyteArray, internal_NativeReads, battery, (JNIEnv * env, jclass clazz, jint controller), (env, clazz, controller)) \
  X(jbyteArray, internal_NativeReads, events, (JNIEnv * env, jclass clazz, jint controller), (env, clazz, controller))  \
  X(jbyteArray, internal_NativeReads, physicalDrive, (JNIEnv * env, jclass clazz, jint controller, jint drive),      \
    (env, clazz, controller, drive))                                                                            \
  X(jbyteArray, internal_NativeReads, enclosure, (JNIEnv * env, jclass clazz, jint controller, jint enclosure),      \
    (env, clazz, controller, enclosure))                                                                        \
  X(jbyteArray, internal_NativeReads, logicalDrive,                                                                  \
    (JNIEnv * env, jclass clazz, jint controller, jint drive, jboolean progress),                               \
    (env, clazz, controller, drive, progress))                                                                  \
  X(jbyteArray, internal_NativeReads, controllers, (JNIEnv * env, jclass clazz), (env, clazz))                     \
  X(jbyteArray, internal_NativeReads, tree, (JNIEnv * env, jclass clazz, jint subsystem, jint controller),         \
    (env, clazz, subsystem, controller))

// Every exported native.
#define RAID_ALL_NATIVE_METHODS(X) RAID_NATIVE_METHODS(X) RAID_ADDED_NATIVE_METHODS(X)

namespace bridge {

// What the body of a native method answers: a NativeResult for the int
// methods, the Java string itself for the two that return one.
template <class R>
struct NativeReturnOf {
  using type = R;
};
// An exact match on jint picks this case; the other return types in the rows, jstring and
// jbyteArray, keep the unchanged type above. NativeResult converts implicitly from a jint and from
// JavaThrew, so a body can write return kUnknownKey or return kJavaException without wrapping
// either. The first gives code() 256 and forJava() 256; the second sets javaThrew() and gives
// forJava() -1. A library status of -1 also gives forJava() -1 but leaves javaThrew() false, a
// difference that a plain jint would lose. The case must stand before the declarations below,
// which instantiate the template for jint.
template <>
struct NativeReturnOf<jint> {
  using type = NativeResult;
};
// The body declarations below and the RAID_NATIVE definitions both spell their return type through
// this alias, so the two cannot drift apart: a change to the mapping reaches both at once. With
// jint it names NativeResult, with jstring plain jstring, with jbyteArray plain jbyteArray. The
// methods that return an object therefore have no separate mark for a thrown exception; a null
// answer, such as newString gives when allocation fails, goes with the exception that is still
// pending in the JNIEnv. R cannot be deduced through the alias, so a template that uses it must be
// given R explicitly.
template <class R>
using NativeReturn = typename NativeReturnOf<R>::type;

namespace natives {
// Turns one row into the prototype of its body. The params argument already carries its own
// parentheses, which make its commas part of a single macro argument and let it follow the pasted
// name directly as a parameter list. The row for Host and apiInitiate thus becomes NativeResult
// Host_apiInitiate(JNIEnv * env, jclass clazz). The args argument is not needed for a prototype,
// but the macro must accept it because each row passes five arguments. The semicolon belongs to
// the macro, since the rows follow one another with nothing between them.
#define RAID_NATIVE_BODY_DECLARATION(ret, cls, method, params, args) NativeReturn<ret> cls##_##method params;
// These prototypes are what a body is checked against. RAID_NATIVE defines a function by its
// qualified name, and C++ accepts that only if the namespace has already declared it, so a
// misspelt method, a wrong return type or a jobject where the row says jstring stops the build at
// the definition. Parameter names are not compared: two jstring parameters given in the wrong
// order, say controller before subsystem, still compile. A row with no body also compiles, and is
// noticed only when a call to that body is linked. To change a signature, edit the row and the
// definition together.
RAID_ALL_NATIVE_METHODS(RAID_NATIVE_BODY_DECLARATION)
#undef RAID_NATIVE_BODY_DECLARATION
}  // namespace natives

}  // namespace bridge

extern "C" {
// Builds the name by which the JVM looks up a native method: Java_, the package and class with
// underscores for dots, then the method. That is why a class in a subpackage is written
// internal_NativeReads in its row: the result,
// Java_com_kelvora_raid_internal_NativeReads_controller, is looked up for the class NativeReads in
// com.kelvora.raid.internal. An underscore that is really part of a Java name has to be written _1
// instead. The return type here is the row's own ret, not NativeReturn, because the JVM expects a
// plain jint; a NativeResult has to be reduced with forJava() before it crosses.
#define RAID_NATIVE_EXPORT_DECLARATION(ret, cls, method, params, args) \
  JNIEXPORT ret JNICALL Java_com_kelvora_raid_##cls##_##method params;
// The enclosing extern "C" keeps the C++ compiler from decorating these names; with decoration the
// JVM would not find them, and the first call would throw UnsatisfiedLinkError. JNI_OnLoad
// registers no methods, so the names are the whole binding. C linkage also rules out overloads:
// two rows with the same class and method but different parameters do not compile. The JVM finds a
// function by name and does not compare its C++ parameters with the Java declaration, so when a
// row's types or their order change, the Java native method must change with it, or the arguments
// arrive misread.
RAID_ALL_NATIVE_METHODS(RAID_NATIVE_EXPORT_DECLARATION)
#undef RAID_NATIVE_EXPORT_DECLARATION
}

// Opens the definition of a native method's body.
#define RAID_NATIVE(ret, cls, method) ::bridge::NativeReturn<ret> bridge::natives::cls##_##method
