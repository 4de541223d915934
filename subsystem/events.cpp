// Controller.getEvents: the controller's event log as XML.
#include "bridge/attributes.h"
#include "bridge/natives.h"

using namespace bridge;

RAID_NATIVE(jstring, Controller, getEvents)(JNIEnv* env, jclass, jstring, jstring) { return newString(env, ""); }
