// The exported native methods of the peer classes of com.kelvora.raid, one
// declaration per method, so that every definition is checked against its
// argument list. All are static methods: the second argument is the class.
#pragma once

#include <jni.h>

#define RAID_NATIVE(ret, cls, method) extern "C" JNIEXPORT ret JNICALL Java_com_kelvora_raid_##cls##_##method

RAID_NATIVE(jint, Host, apiInitiate)(JNIEnv*, jclass);
RAID_NATIVE(jint, Host, apiFinalize)(JNIEnv*, jclass);
RAID_NATIVE(jint, Host, apiDiscover)(JNIEnv*, jclass, jobject list);

RAID_NATIVE(jint, Subsystem, apiDiscover)(JNIEnv*, jclass, jstring subsystem, jobject list);
RAID_NATIVE(jint, Subsystem, apiGetAttribute)(JNIEnv*, jclass, jstring subsystem, jobject table);
RAID_NATIVE(jstring, Subsystem, apiGetUISchema)(JNIEnv*, jclass, jstring subsystem);
RAID_NATIVE(jint, Subsystem, apiSetAttribute)(JNIEnv*, jclass, jstring, jobject);
RAID_NATIVE(jint, Subsystem, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring);

RAID_NATIVE(jint, Controller, apiDiscover)(JNIEnv*, jclass, jstring, jstring controller, jstring kind, jobject list);
RAID_NATIVE(jint, Controller, apiGetAttribute)(JNIEnv*, jclass, jstring subsystem, jstring controller, jobject table);
RAID_NATIVE(jint, Controller, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring controller, jobject table);
RAID_NATIVE(jint, Controller, apiAction)(JNIEnv*, jclass, jstring, jstring controller, jstring action,
                                         jstring parameters);
RAID_NATIVE(jstring, Controller, getEvents)(JNIEnv*, jclass, jstring, jstring controller);

RAID_NATIVE(jint, LogicalDrive, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring controller, jstring logicalDrive,
                                                 jobject table);
RAID_NATIVE(jint, LogicalDrive, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring controller, jstring logicalDrive,
                                                 jobject table);
RAID_NATIVE(jint, LogicalDrive, apiAction)(JNIEnv*, jclass, jstring, jstring controller, jstring logicalDrive,
                                           jstring action, jstring parameters);
RAID_NATIVE(jint, LogicalDrive, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject);

RAID_NATIVE(jint, PhysicalDrive, apiDiscover)(JNIEnv*, jclass, jstring, jstring controller, jstring physicalDrive,
                                              jobject list);
RAID_NATIVE(jint, PhysicalDrive, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring controller,
                                                  jstring physicalDrive, jobject table);
RAID_NATIVE(jint, PhysicalDrive, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring controller,
                                                  jstring physicalDrive, jobject table);
RAID_NATIVE(jint, PhysicalDrive, apiAction)(JNIEnv*, jclass, jstring, jstring controller, jstring physicalDrive,
                                            jstring action, jstring parameters);

RAID_NATIVE(jint, Extend, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring controller, jstring physicalDrive,
                                           jstring extent, jobject table);
RAID_NATIVE(jint, Extend, apiAction)(JNIEnv*, jclass, jstring, jstring controller, jstring physicalDrive,
                                     jstring extent, jstring action, jstring parameters);
RAID_NATIVE(jint, Extend, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jobject);

RAID_NATIVE(jint, Enclosure, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring controller, jstring enclosure,
                                              jobject table);
RAID_NATIVE(jint, Enclosure, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject);
RAID_NATIVE(jint, Enclosure, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring);
RAID_NATIVE(jint, Enclosure, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject);

RAID_NATIVE(jint, Battery, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring controller, jobject table);
RAID_NATIVE(jint, Battery, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jobject);
RAID_NATIVE(jint, Battery, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring);

// The typed reads of com.kelvora.raid.api: one call per object answers the
// library's records for it in one byte[] (layouts in raidlib/snapshots.h).
RAID_NATIVE(jbyteArray, api_NativeReads, controller)(JNIEnv*, jclass, jint subsystem, jint controller);
RAID_NATIVE(jbyteArray, api_NativeReads, battery)(JNIEnv*, jclass, jint controller);
RAID_NATIVE(jbyteArray, api_NativeReads, events)(JNIEnv*, jclass, jint controller);
RAID_NATIVE(jbyteArray, api_NativeReads, physicalDrive)(JNIEnv*, jclass, jint controller, jint drive);
RAID_NATIVE(jbyteArray, api_NativeReads, enclosure)(JNIEnv*, jclass, jint controller, jint enclosure);
RAID_NATIVE(jbyteArray, api_NativeReads, logicalDrive)(JNIEnv*, jclass, jint controller, jint drive,
                                                       jboolean progress);
