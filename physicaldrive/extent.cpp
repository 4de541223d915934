// Extend: one extent (slice) of a physical drive.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, Extend, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Extend, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring, jstring) {
  return kOk;
}
RAID_NATIVE(jint, Extend, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jobject) { return kOk; }
