/*
 * Turns a null argument into a pending Java exception; if the exception class cannot be found,
 * FindClass's own error stays pending.
 */
#include "bridge/jni_util.h"

#include <string>

namespace bridge {

bool throwIfNull(JNIEnv* env, jobject obj, const char* name) {
  if (obj != nullptr) return false;
  ScopedLocalRef<jclass> npe(env, env->FindClass("java/lang/NullPointerException"));
  if (npe) {
    std::string message = std::string(name) + " is null";
    env->ThrowNew(npe.get(), message.c_str());
  }
  return true;
}

}  // namespace bridge
