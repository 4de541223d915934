// Controller: identity, versions, limits and settings of one controller.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, Controller, apiDiscover)(JNIEnv*, jclass, jstring, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Controller, apiGetAttribute)(JNIEnv*, jclass, jstring, jstring, jobject) { return kOk; }
RAID_NATIVE(jint, Controller, apiSetAttribute)(JNIEnv*, jclass, jstring, jstring, jobject) { return kOk; }
