// LogicalDrive: attributes, settings and background operations.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, LogicalDrive, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, LogicalDrive, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, LogicalDrive, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring) {
  return kOk;
}
RAID_NATIVE(jint, LogicalDrive, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
