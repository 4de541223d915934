// The floors: the JNI work a bridge call cannot avoid, with no library call
// and no formatting. Each does what the bridge does through JNI, in the
// same order: read the index arguments' characters, look up the table's or
// list's methods, walk the keys (characters taken and released, local
// references deleted one by one), make and put the value strings the call
// puts and the attributes it adds under keys of their own, with an
// exception check after every call into Java.
#include "floor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

namespace {

bool pending(JNIEnv* env) { return env->ExceptionCheck() == JNI_TRUE; }

// The characters of an index argument, taken and given back.
bool readIndex(JNIEnv* env, jstring s) {
  if (s == nullptr) return true;
  const char* chars = env->GetStringUTFChars(s, nullptr);
  if (chars == nullptr) return false;
  env->ReleaseStringUTFChars(s, chars);
  return true;
}

jint JNICALL attributes(JNIEnv* env, jclass, jstring first, jstring second, jobject table, jlong handle,
                        jboolean typeCheck) {
  const AttributeFloor& floor = *reinterpret_cast<const AttributeFloor*>(static_cast<std::intptr_t>(handle));
  const Texts& texts = floor.values;
  if (!readIndex(env, first) || !readIndex(env, second)) return -1;

  jclass cls = env->GetObjectClass(table);
  jmethodID keys = env->GetMethodID(cls, "keys", "()Ljava/util/Enumeration;");
  jmethodID put = env->GetMethodID(cls, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
  env->DeleteLocalRef(cls);
  if (keys == nullptr || put == nullptr) return -1;
  jobject enumeration = env->CallObjectMethod(table, keys);
  if (pending(env) || enumeration == nullptr) return -1;
  jclass ecls = env->GetObjectClass(enumeration);
  jmethodID hasMore = env->GetMethodID(ecls, "hasMoreElements", "()Z");
  jmethodID nextElement = env->GetMethodID(ecls, "nextElement", "()Ljava/lang/Object;");
  env->DeleteLocalRef(ecls);
  if (hasMore == nullptr || nextElement == nullptr) return -1;
  // With typeCheck, each key is checked to be a String before its
  // characters are taken, against the class of a String argument.
  jclass stringClass = typeCheck ? env->GetObjectClass(first != nullptr ? first : second) : nullptr;

  std::size_t i = 0;
  jint result = 0;
  for (;;) {
    jboolean more = env->CallBooleanMethod(enumeration, hasMore);
    if (pending(env) || !more) break;
    auto key = static_cast<jstring>(env->CallObjectMethod(enumeration, nextElement));
    if (pending(env)) break;
    if (stringClass != nullptr && !env->IsInstanceOf(key, stringClass)) {
      env->DeleteLocalRef(key);
      continue;
    }
    const char* chars = env->GetStringUTFChars(key, nullptr);
    if (chars == nullptr) break;
    bool putsValue = i < floor.put.size() && floor.put[i];
    const char* text = i < texts.size() ? texts[i].c_str() : "";
    ++i;
    bool failed = false;
    if (putsValue) {
      jstring value = env->NewStringUTF(text);
      if (value == nullptr) {
        env->ReleaseStringUTFChars(key, chars);
        break;
      }
      jobject previous = env->CallObjectMethod(table, put, key, value);
      failed = pending(env);
      if (previous != nullptr) env->DeleteLocalRef(previous);
      env->DeleteLocalRef(value);
    }
    env->ReleaseStringUTFChars(key, chars);
    env->DeleteLocalRef(key);
    if (failed) break;
  }
  for (const auto& [k, v] : floor.added) {
    if (pending(env)) break;
    jstring key = env->NewStringUTF(k.c_str());
    if (key == nullptr) break;
    jstring value = env->NewStringUTF(v.c_str());
    if (value == nullptr) break;
    jobject previous = env->CallObjectMethod(table, put, key, value);
    bool failed = pending(env);
    if (previous != nullptr) env->DeleteLocalRef(previous);
    env->DeleteLocalRef(value);
    env->DeleteLocalRef(key);
    if (failed) break;
  }
  env->DeleteLocalRef(enumeration);
  if (stringClass != nullptr) env->DeleteLocalRef(stringClass);
  return pending(env) ? -1 : result;
}

jstring JNICALL text(JNIEnv* env, jclass, jlong handle) {
  const std::string& t = *reinterpret_cast<const std::string*>(static_cast<std::intptr_t>(handle));
  return env->NewStringUTF(t.c_str());
}

jint JNICALL list(JNIEnv* env, jclass, jstring first, jstring second, jobject list, jlong handle, jboolean unique) {
  const Texts& texts = *reinterpret_cast<const Texts*>(static_cast<std::intptr_t>(handle));
  if (!readIndex(env, first) || !readIndex(env, second)) return -1;
  jclass cls = env->GetObjectClass(list);
  jmethodID add = env->GetMethodID(cls, "add", "(Ljava/lang/Object;)Z");
  jmethodID contains = unique ? env->GetMethodID(cls, "contains", "(Ljava/lang/Object;)Z") : nullptr;
  env->DeleteLocalRef(cls);
  if (add == nullptr || (unique && contains == nullptr)) return -1;
  for (const std::string& t : texts) {
    jstring s = env->NewStringUTF(t.c_str());
    if (s == nullptr) return -1;
    jboolean present = JNI_FALSE;
    if (unique) {
      present = env->CallBooleanMethod(list, contains, s);
      if (pending(env)) return -1;
    }
    if (!present) env->CallBooleanMethod(list, add, s);
    env->DeleteLocalRef(s);
    if (pending(env)) return -1;
  }
  return 0;
}

jint JNICALL empty(JNIEnv*, jclass) { return 0; }

jint JNICALL copy(JNIEnv* env, jclass, jbyteArray into, jint size) {
  // As large as the largest snapshot a typed read fills on its stack.
  unsigned char buffer[4096];
  if (into == nullptr || size < 0 || static_cast<std::size_t>(size) > sizeof buffer ||
      env->GetArrayLength(into) < size)
    return -1;
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  env->SetByteArrayRegion(into, 0, size, reinterpret_cast<const jbyte*>(buffer));
  return pending(env) ? -1 : size;
}

}  // namespace

bool registerFloors(JNIEnv* env, jclass floorClass) {
  JNINativeMethod methods[] = {
      {const_cast<char*>("attributes"),
       const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/util/Dictionary;JZ)I"),
       reinterpret_cast<void*>(&attributes)},
      {const_cast<char*>("text"), const_cast<char*>("(J)Ljava/lang/String;"), reinterpret_cast<void*>(&text)},
      {const_cast<char*>("list"),
       const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/util/Collection;JZ)I"),
       reinterpret_cast<void*>(&list)},
      {const_cast<char*>("empty"), const_cast<char*>("()I"), reinterpret_cast<void*>(&empty)},
      {const_cast<char*>("copy"), const_cast<char*>("([BI)I"), reinterpret_cast<void*>(&copy)},
  };
  return env->RegisterNatives(floorClass, methods, sizeof methods / sizeof methods[0]) == 0;
}

}  // namespace bench
