// A JVMTI agent that counts, per thread, what native code does with the JNI
// functions that hand out resources: the UTF characters of strings
// (GetStringUTFChars / ReleaseStringUTFChars) and local references (every
// function that returns one, DeleteLocalRef, local frames). It replaces
// those entries of the JVM's JNI function table once the VM has started and
// forwards every call to the function it replaced, so the JVM's own checks
// (-Xcheck:jni) still run.
//
// Load with -agentpath:<this library>; the Java class
// com.kelvora.raid.JniCounter reads the counters through the natives below
// (it loads the same library with System.load).
#include <jni.h>
#include <jvmti.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

JNINativeInterface_ gOriginal;
std::atomic<bool> gInstalled{false};
std::atomic<long long> gOutstandingUtf{0};  // all threads

struct Counters {
  long long made = 0;     // local references handed out
  long long deleted = 0;  // and deleted, or freed with their frame
  long long peak = 0;     // most live at once since begin()
  long long utf = 0;      // UTF characters obtained and not released
  std::vector<long long> frames;
  long long live() const { return made - deleted; }
};
thread_local Counters t;

template <class R>
R made(R ref) {
  if (ref != nullptr) {
    ++t.made;
    if (t.live() > t.peak) t.peak = t.live();
  }
  return ref;
}

// --- local references ------------------------------------------------------

jclass JNICALL findClass(JNIEnv* e, const char* name) { return made(gOriginal.FindClass(e, name)); }
jclass JNICALL getObjectClass(JNIEnv* e, jobject o) { return made(gOriginal.GetObjectClass(e, o)); }
jclass JNICALL getSuperclass(JNIEnv* e, jclass c) { return made(gOriginal.GetSuperclass(e, c)); }
jstring JNICALL newStringUtf(JNIEnv* e, const char* s) { return made(gOriginal.NewStringUTF(e, s)); }
jstring JNICALL newString(JNIEnv* e, const jchar* s, jsize n) { return made(gOriginal.NewString(e, s, n)); }
jobject JNICALL newLocalRef(JNIEnv* e, jobject o) { return made(gOriginal.NewLocalRef(e, o)); }
jthrowable JNICALL exceptionOccurred(JNIEnv* e) { return made(gOriginal.ExceptionOccurred(e)); }
jobject JNICALL getObjectArrayElement(JNIEnv* e, jobjectArray a, jsize i) {
  return made(gOriginal.GetObjectArrayElement(e, a, i));
}
jobject JNICALL getObjectField(JNIEnv* e, jobject o, jfieldID f) { return made(gOriginal.GetObjectField(e, o, f)); }

jobject JNICALL callObjectMethodV(JNIEnv* e, jobject o, jmethodID m, va_list a) {
  return made(gOriginal.CallObjectMethodV(e, o, m, a));
}
jobject JNICALL callObjectMethodA(JNIEnv* e, jobject o, jmethodID m, const jvalue* a) {
  return made(gOriginal.CallObjectMethodA(e, o, m, a));
}
jobject JNICALL callObjectMethod(JNIEnv* e, jobject o, jmethodID m, ...) {
  va_list a;
  va_start(a, m);
  jobject r = gOriginal.CallObjectMethodV(e, o, m, a);
  va_end(a);
  return made(r);
}
jobject JNICALL callStaticObjectMethodV(JNIEnv* e, jclass c, jmethodID m, va_list a) {
  return made(gOriginal.CallStaticObjectMethodV(e, c, m, a));
}
jobject JNICALL callStaticObjectMethodA(JNIEnv* e, jclass c, jmethodID m, const jvalue* a) {
  return made(gOriginal.CallStaticObjectMethodA(e, c, m, a));
}
jobject JNICALL callStaticObjectMethod(JNIEnv* e, jclass c, jmethodID m, ...) {
  va_list a;
  va_start(a, m);
  jobject r = gOriginal.CallStaticObjectMethodV(e, c, m, a);
  va_end(a);
  return made(r);
}
jobject JNICALL newObjectV(JNIEnv* e, jclass c, jmethodID m, va_list a) { return made(gOriginal.NewObjectV(e, c, m, a)); }
jobject JNICALL newObjectA(JNIEnv* e, jclass c, jmethodID m, const jvalue* a) {
  return made(gOriginal.NewObjectA(e, c, m, a));
}
jobject JNICALL newObject(JNIEnv* e, jclass c, jmethodID m, ...) {
  va_list a;
  va_start(a, m);
  jobject r = gOriginal.NewObjectV(e, c, m, a);
  va_end(a);
  return made(r);
}

void JNICALL deleteLocalRef(JNIEnv* e, jobject o) {
  if (o != nullptr) ++t.deleted;
  gOriginal.DeleteLocalRef(e, o);
}

jint JNICALL pushLocalFrame(JNIEnv* e, jint capacity) {
  jint r = gOriginal.PushLocalFrame(e, capacity);
  if (r == 0) t.frames.push_back(t.live());
  return r;
}

jobject JNICALL popLocalFrame(JNIEnv* e, jobject result) {
  jobject r = gOriginal.PopLocalFrame(e, result);
  if (!t.frames.empty()) {
    // Everything made in the frame is gone; the result lives on outside.
    t.deleted = t.made - t.frames.back();
    t.frames.pop_back();
    made(r);
  }
  return r;
}

// --- UTF characters --------------------------------------------------------

const char* JNICALL getStringUtfChars(JNIEnv* e, jstring s, jboolean* isCopy) {
  const char* chars = gOriginal.GetStringUTFChars(e, s, isCopy);
  if (chars != nullptr) {
    ++t.utf;
    ++gOutstandingUtf;
  }
  return chars;
}

void JNICALL releaseStringUtfChars(JNIEnv* e, jstring s, const char* chars) {
  --t.utf;
  --gOutstandingUtf;
  gOriginal.ReleaseStringUTFChars(e, s, chars);
}

void JNICALL onVmInit(jvmtiEnv* jvmti, JNIEnv*, jthread) {
  jniNativeInterface* table = nullptr;
  if (jvmti->GetJNIFunctionTable(&table) != JVMTI_ERROR_NONE) {
    std::fprintf(stderr, "jni_counter: cannot read the JNI function table\n");
    return;
  }
  gOriginal = *table;
  table->FindClass = findClass;
  table->GetObjectClass = getObjectClass;
  table->GetSuperclass = getSuperclass;
  table->NewStringUTF = newStringUtf;
  table->NewString = newString;
  table->NewLocalRef = newLocalRef;
  table->ExceptionOccurred = exceptionOccurred;
  table->GetObjectArrayElement = getObjectArrayElement;
  table->GetObjectField = getObjectField;
  table->CallObjectMethod = callObjectMethod;
  table->CallObjectMethodV = callObjectMethodV;
  table->CallObjectMethodA = callObjectMethodA;
  table->CallStaticObjectMethod = callStaticObjectMethod;
  table->CallStaticObjectMethodV = callStaticObjectMethodV;
  table->CallStaticObjectMethodA = callStaticObjectMethodA;
  table->NewObject = newObject;
  table->NewObjectV = newObjectV;
  table->NewObjectA = newObjectA;
  table->DeleteLocalRef = deleteLocalRef;
  table->PushLocalFrame = pushLocalFrame;
  table->PopLocalFrame = popLocalFrame;
  table->GetStringUTFChars = getStringUtfChars;
  table->ReleaseStringUTFChars = releaseStringUtfChars;
  if (jvmti->SetJNIFunctionTable(table) == JVMTI_ERROR_NONE) gInstalled = true;
  jvmti->Deallocate(reinterpret_cast<unsigned char*>(table));
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Agent_OnLoad(JavaVM* vm, char*, void*) {
  jvmtiEnv* jvmti = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) return JNI_ERR;
  jvmtiEventCallbacks callbacks{};
  callbacks.VMInit = onVmInit;
  if (jvmti->SetEventCallbacks(&callbacks, sizeof callbacks) != JVMTI_ERROR_NONE) return JNI_ERR;
  if (jvmti->SetEventNotificationMode(JVMTI_ENABLE, JVMTI_EVENT_VM_INIT, nullptr) != JVMTI_ERROR_NONE) return JNI_ERR;
  return JNI_OK;
}

// --- the counters, for com.kelvora.raid.JniCounter ---------------------------

extern "C" JNIEXPORT jboolean JNICALL Java_com_kelvora_raid_JniCounter_installed(JNIEnv*, jclass) {
  return gInstalled ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL Java_com_kelvora_raid_JniCounter_begin(JNIEnv*, jclass) {
  t.made = t.deleted = t.peak = t.utf = 0;
  t.frames.clear();
}

// {local references left, most live at once, UTF characters not released}
// since begin() on this thread, then the UTF characters outstanding in the
// whole process.
extern "C" JNIEXPORT void JNICALL Java_com_kelvora_raid_JniCounter_end(JNIEnv* env, jclass, jlongArray out) {
  jlong values[4] = {t.live(), t.peak, t.utf, gOutstandingUtf.load()};
  env->SetLongArrayRegion(out, 0, 4, values);
}
