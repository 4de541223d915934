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

# Both DLLs carry a version resource (cmake/raid_version.rc.in).
enable_language(RC)

# The zip of the Windows build (cpack in the build folder): both DLLs,
# stripped, with the jars of a Linux build's java/ folder, which the
# Windows cross build does not make itself.
set(RAID_WIN32_JARS "" CACHE PATH
    "Folder of kelvora-raid.jar and raidctl.jar (a Linux build's java/) for the Windows zip")

# Called once the library targets exist.
function(raid_win32_targets)
  foreach(pair "raidbridge;JNI bridge to the RAID controllers" "vormex;RAID library simulating a machine of controllers")
    list(GET pair 0 lib)
    list(GET pair 1 RAID_RC_DESCRIPTION)
    set(RAID_RC_FILE ${lib}.dll)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/raid_version.rc.in ${CMAKE_BINARY_DIR}/generated/${lib}_version.rc @ONLY)
    target_sources(${lib} PRIVATE ${CMAKE_BINARY_DIR}/generated/${lib}_version.rc)
  endforeach()
  raid_win32_zip()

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

# What goes into the zip: cpack packs what these rules install.
function(raid_win32_zip)
  install(TARGETS raidbridge vormex RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  foreach(file README.txt raidctl.cmd)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/${file} ${CMAKE_BINARY_DIR}/packaging/${file}
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${file} DESTINATION .)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
  if(NOT RAID_WIN32_JARS)
    message(STATUS "The Windows zip holds no jars: RAID_WIN32_JARS is not set (scripts/test-windows sets it)")
    return()
  endif()
  # The jars by their plain names (raidctl.jar's Class-Path names them so),
  # picocli with its licence.
  foreach(jar kelvora-raid raidctl picocli)
    get_filename_component(real ${RAID_WIN32_JARS}/${jar}.jar REALPATH)
    if(NOT EXISTS ${real})
      message(FATAL_ERROR "RAID_WIN32_JARS: no ${jar}.jar in ${RAID_WIN32_JARS}")
    endif()
    install(FILES ${real} DESTINATION . RENAME ${jar}.jar)
  endforeach()
  if(EXISTS /usr/share/doc/libpicocli-java/copyright)
    install(FILES /usr/share/doc/libpicocli-java/copyright DESTINATION . RENAME picocli-copyright.txt)
  endif()
endfunction()
