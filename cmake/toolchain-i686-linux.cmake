# 32-bit Linux build (i686) with the host's multilib gcc, for running the
# bridge inside a 32-bit HotSpot (scripts/test-jvm32):
#   cmake -S . -B build-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux.cmake \
#         -DRAID_JVM32_HOME=<32-bit Java runtime>
# The JNI headers come from the host's 64-bit JDK (their jni_md.h is the same
# for both word sizes); libjvm.so and the java launcher from RAID_JVM32_HOME.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
# Debian's i386 libjvm.so names a symbol of its own assembly
# (_SafeFetch32_impl) that it defines under another name; the JVM binds it
# lazily and the java launcher never trips over it, but the linker of a
# program that embeds the JVM checks it: let the program link.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -Wl,--allow-shlib-undefined")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries: the i386 multiarch folder and the multilib ones, never the
# host's 64-bit folders.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(FIND_LIBRARY_USE_LIB32_PATHS ON)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)

if(RAID_JVM32_HOME)
  set(JAVA_JVM_LIBRARY "${RAID_JVM32_HOME}/lib/server/libjvm.so" CACHE FILEPATH "32-bit libjvm.so")
  set(Java_JAVA_EXECUTABLE "${RAID_JVM32_HOME}/bin/java" CACHE FILEPATH "32-bit java")
endif()

# CMake counts this as cross-compiling, yet the host runs 32-bit programs as
# they are: build steps and tests that run a program of the build need no
# emulator but this one.
set(CMAKE_CROSSCOMPILING_EMULATOR env)
