// The event log of a controller as XML (Controller.getEvents).
#pragma once

#include <jni.h>

#include <cstdint>

namespace subsystem {

// The document of controller `index`'s events; the empty text when the log
// is unreadable. Null with an exception pending when Java threw.
jstring eventDocument(JNIEnv* env, std::uint16_t index);

}  // namespace subsystem
