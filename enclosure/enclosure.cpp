// Enclosure: drive enclosures behind a controller (read-only).
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, Enclosure, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Enclosure, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Enclosure, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring, jstring) { return kOk; }
RAID_NATIVE(jint, Enclosure, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
