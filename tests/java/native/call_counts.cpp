// The replacement library's call counts, for Java tests that guard how many
// library calls a read makes: com.kelvora.raid.api.LibraryCalls.count.
#include <jni.h>

#include <cstdint>

#include "vormex_test.h"

extern "C" JNIEXPORT jlong JNICALL Java_com_kelvora_raid_api_LibraryCalls_count(JNIEnv* env, jclass,
                                                                               jstring function) {
  if (function == nullptr) return -1;
  const char* name = env->GetStringUTFChars(function, nullptr);
  if (name == nullptr) return -1;
  std::int64_t n = vx_test_call_count(name);
  env->ReleaseStringUTFChars(function, name);
  return static_cast<jlong>(n);
}
