// Subsystem: a group of controllers sharing one subsystem number.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, Subsystem, apiDiscover)(JNIEnv*, jclass, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Subsystem, apiGetAttribute)(JNIEnv*, jclass, jstring, jobject) { return kOk; }
RAID_NATIVE(jstring, Subsystem, apiGetUISchema)(JNIEnv* env, jclass, jstring) { return newString(env, ""); }
RAID_NATIVE(jint, Subsystem, apiSetAttribute)(JNIEnv*, jclass, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Subsystem, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring) { return kOk; }
