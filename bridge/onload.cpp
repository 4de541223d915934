#include <jni.h>

// The bridge keeps no state, so loading it only reports the JNI version.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) { return JNI_VERSION_1_6; }
