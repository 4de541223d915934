/* Machine-dependent JNI types and calling conventions for 32-bit Windows,
 * for builds with mingw-w64; jni.h itself comes from the JDK.
 *
 * Native methods are __stdcall there, so their symbols carry the size of
 * their arguments (_Java_..._method@N), which is one of the two names the
 * JVM looks up.
 */
#ifndef RAID_WIN32_JNI_MD_H
#define RAID_WIN32_JNI_MD_H

/* The bridge defines JNIEXPORT as empty: its export names come from a
 * module-definition file, and a dllexport would add a third, mingw-style
 * name that no JVM looks up. */
#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#ifndef JNIIMPORT
#define JNIIMPORT __declspec(dllimport)
#endif
#define JNICALL __stdcall

typedef long jint;          /* 32 bits on Windows, 32- and 64-bit alike */
typedef long long jlong;
typedef signed char jbyte;

typedef char raid_jint_is_32_bits[sizeof(jint) == 4 ? 1 : -1];
typedef char raid_jlong_is_64_bits[sizeof(jlong) == 8 ? 1 : -1];

#endif /* RAID_WIN32_JNI_MD_H */
