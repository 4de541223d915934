# The JDK and the Java settings, for the Linux build (64- and 32-bit) and
# the 32-bit Windows cross build alike. Included once by the top-level
# CMakeLists.txt; what it sets holds in every folder below.
#
# The JDK is JAVA_HOME's (the CMake variable, else the environment's), or
# else the one whose javac is on the PATH. It defines:
#   raid_jni               INTERFACE target: the JNI headers. On Windows
#                          jni.h is the host JDK's own, platform-neutral
#                          header and jni_md.h the project's (bridge/win32),
#                          since the host JDK ships only Linux's.
#   raid_jvm               (Linux) INTERFACE target: raid_jni and libjvm,
#                          for the programs that embed a JVM
#   RAID_JVM_DIR           (Linux) the folder of libjvm.so, for their
#                          build-tree search path
#   RAID_JAVA_RELEASE      the Java release the classes are compiled for
#   CMAKE_JAVA_COMPILE_FLAGS  javac's flags for every add_jar
# and, on Linux, finds Java 17 (Java_JAVA_EXECUTABLE, javac, javadoc) and
# includes UseJava. The 32-bit toolchain file names the 32-bit java and
# libjvm.so beforehand; the JNI headers stay the host JDK's.

if(NOT JAVA_HOME)
  if(DEFINED ENV{JAVA_HOME})
    set(JAVA_HOME $ENV{JAVA_HOME})
  else()
    find_program(RAID_JAVAC javac REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    get_filename_component(RAID_JAVAC_REAL ${RAID_JAVAC} REALPATH)
    get_filename_component(RAID_JDK_BIN ${RAID_JAVAC_REAL} DIRECTORY)
    get_filename_component(JAVA_HOME ${RAID_JDK_BIN} DIRECTORY)
  endif()
endif()
set(ENV{JAVA_HOME} ${JAVA_HOME})

set(RAID_JAVA_RELEASE 17)
set(CMAKE_JAVA_COMPILE_FLAGS --release ${RAID_JAVA_RELEASE} -Xlint:all -encoding UTF-8)

add_library(raid_jni INTERFACE)
if(WIN32)
  find_path(RAID_JNI_INCLUDE_DIR jni.h PATHS ${JAVA_HOME}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT RAID_JNI_INCLUDE_DIR)
    message(FATAL_ERROR "jni.h not found under ${JAVA_HOME}/include (set JAVA_HOME to a JDK)")
  endif()
  target_include_directories(raid_jni INTERFACE ${PROJECT_SOURCE_DIR}/bridge/win32 ${RAID_JNI_INCLUDE_DIR})
  return()
endif()

find_package(JNI REQUIRED COMPONENTS JVM)
target_include_directories(raid_jni INTERFACE ${JNI_INCLUDE_DIRS})
add_library(raid_jvm INTERFACE)
target_link_libraries(raid_jvm INTERFACE raid_jni ${JAVA_JVM_LIBRARY})
get_filename_component(RAID_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)

find_package(Java ${RAID_JAVA_RELEASE} REQUIRED COMPONENTS Runtime Development)
include(UseJava)
