// The floor natives of com.kelvora.bench.Floor, registered on that class.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace bench {

// Texts a floor puts or adds, prepared from what the bridge answered.
using Texts = std::vector<std::string>;

inline jlong handle(const Texts& texts) { return static_cast<jlong>(reinterpret_cast<std::intptr_t>(&texts)); }
inline jlong handle(const std::string& text) { return static_cast<jlong>(reinterpret_cast<std::intptr_t>(&text)); }

// False when registration failed (an exception is then pending).
bool registerFloors(JNIEnv* env, jclass floorClass);

}  // namespace bench
