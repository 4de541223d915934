// The floor natives of com.kelvora.bench.Floor, registered on that class.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Texts a floor puts or adds, prepared from what the bridge answered.
using Texts = std::vector<std::string>;

// What an attribute call puts: for each key of the table, in the order they
// enumerate, whether its value is put and which; then attributes put under
// keys of their own (the physical drive's fixed attributes and extents).
struct AttributeFloor {
  Texts values;
  std::vector<bool> put;
  std::vector<std::pair<std::string, std::string>> added;
};

template <class T>
jlong handle(const T& object) {
  return static_cast<jlong>(reinterpret_cast<std::intptr_t>(&object));
}

// False when registration failed (an exception is then pending).
bool registerFloors(JNIEnv* env, jclass floorClass);

}  // namespace bench
