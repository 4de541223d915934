// PhysicalDrive: identity, features, media patrol and extents of a drive.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, PhysicalDrive, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, PhysicalDrive, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, PhysicalDrive, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, PhysicalDrive, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring) {
  return kOk;
}
