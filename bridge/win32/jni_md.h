/* Machine-dependent JNI types and calling conventions for 32-bit Windows,
 * for builds with mingw-w64; jni.h itself is the JDK's platform-neutral
 * header, found next to this one on the include path.
 *
 * Native methods are __stdcall there: the callee removes its arguments, and
 * the symbol carries their size in bytes (_Java_..._method@N), which is the
 * first of the two names the JVM looks up.
 */
#ifndef RAID_WIN32_JNI_MD_H
#define RAID_WIN32_JNI_MD_H

/* The bridge defines JNIEXPORT as empty: its export names come from a
 * module-definition file, and a dllexport would add a third, mingw-style
 * name (Java_..._method@N) that no JVM looks up. */
#ifndef JNIEXPORT
#define JNIEXPORT __declspec(dllexport)
#endif
#ifndef JNIIMPORT
#define JNIIMPORT __declspec(dllimport)
#endif
#define JNICALL __stdcall

/* jint is int, as on the Linux build, so that code handing a jint to an
 * int32_t (or the other way round) compiles for both; on this target int is
 * 32 bits, the width the JVM passes. */
typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

typedef char raid_jint_is_32_bits[sizeof(jint) == 4 ? 1 : -1];
typedef char raid_jlong_is_64_bits[sizeof(jlong) == 8 ? 1 : -1];
typedef char raid_jbyte_is_8_bits[sizeof(jbyte) == 1 ? 1 : -1];

#endif /* RAID_WIN32_JNI_MD_H */
