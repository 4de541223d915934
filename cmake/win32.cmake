# The 32-bit Windows build (see cmake/toolchain-i686-w64-mingw32.cmake and
# the README). Included by the top-level CMakeLists.txt on WIN32.

# The JDK is found from JAVA_HOME, or else from the javac on the PATH, as
# for the Linux build.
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

# jni.h is the JDK's own, platform-neutral header; the target's jni_md.h is
# the project's (bridge/win32), since the host JDK ships only Linux's.
find_path(RAID_JNI_INCLUDE_DIR jni.h PATHS ${JAVA_HOME}/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT RAID_JNI_INCLUDE_DIR)
  message(FATAL_ERROR "jni.h not found under ${JAVA_HOME}/include (set JAVA_HOME to a JDK)")
endif()
set(JNI_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/bridge/win32 ${RAID_JNI_INCLUDE_DIR})

# nlohmann_json is header-only, so the host's package serves. Its include
# directory is the host's /usr/include, which must not be on the target's
# search path (its C headers are glibc's), so the build stages the one
# directory it needs and points the target there. The top-level
# find_package then finds the same package through nlohmann_json_DIR.
find_package(nlohmann_json 3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
get_target_property(raid_json_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_path(RAID_JSON_HOST_DIR nlohmann/json.hpp PATHS ${raid_json_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT RAID_JSON_HOST_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found in ${raid_json_dirs}")
endif()
set(raid_json_staged ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${raid_json_staged})
if(NOT EXISTS ${raid_json_staged}/nlohmann/json.hpp)
  file(CREATE_LINK ${RAID_JSON_HOST_DIR}/nlohmann ${raid_json_staged}/nlohmann SYMBOLIC)
endif()
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${raid_json_staged})

# Called once the library targets exist.
function(raid_win32_targets)
  # System.loadLibrary("raidbridge") looks for raidbridge.dll, and the
  # bridge imports vormex.dll by that name.
  set_target_properties(raidbridge vormex PROPERTIES PREFIX "")
  target_include_directories(raidbridge_objects PUBLIC ${JNI_INCLUDE_DIRS})

  # The bridge's export names come from a module-definition file made from
  # bridge/exports.txt: each native method under the two names the JVM
  # looks up. JNIEXPORT is empty in its sources so that the compiler's
  # dllexport does not add a third (Java_..._method@N).
  set(def ${CMAKE_BINARY_DIR}/generated/raidbridge.def)
  add_custom_command(
    OUTPUT ${def}
    COMMAND ${CMAKE_COMMAND} -DEXPORTS=${CMAKE_SOURCE_DIR}/bridge/exports.txt -DDEF=${def}
            -P ${CMAKE_SOURCE_DIR}/cmake/bridge_exports.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/bridge/exports.txt ${CMAKE_SOURCE_DIR}/cmake/bridge_exports.cmake
    COMMENT "Generating raidbridge.def from bridge/exports.txt"
    VERBATIM)
  target_sources(raidbridge PRIVATE ${def})
  target_compile_definitions(raidbridge_objects PRIVATE JNIEXPORT=)
endfunction()
