// Controller.apiAction: creation of a disk array with its logical drive.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jint, Controller, apiAction)(JNIEnv*, jclass, jstring, jstring, jstring, jstring) { return kOk; }
