# The 32-bit Windows build (see cmake/toolchain-i686-w64-mingw32.cmake and
# the README). Included by the top-level CMakeLists.txt on WIN32, after
# cmake/RaidJava.cmake (the JNI headers, target raid_jni).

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
set(raid_json_staged ${PROJECT_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${raid_json_staged})
if(NOT EXISTS ${raid_json_staged}/nlohmann/json.hpp)
  file(CREATE_LINK ${RAID_JSON_HOST_DIR}/nlohmann ${raid_json_staged}/nlohmann SYMBOLIC)
endif()
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${raid_json_staged})

# Both DLLs carry a version resource (cmake/raid_version.rc.in).
enable_language(RC)

# The zip of the Windows build (target windows_zip): both DLLs,
# stripped, with the jars of a Linux build's java/ folder, which the
# Windows cross build does not make itself.
set(RAID_WIN32_JARS "" CACHE PATH
    "Folder of kelvora-raid.jar and raidctl.jar (a Linux build's java/) for the Windows zip")

# raid_win32_dll(<target> <description>): called where each DLL's target
# is made (bridge/, vormex/). The DLL carries a version resource and
# cmake/win32_unwind_tables.cpp; its name
# has no "lib" prefix, since System.loadLibrary("raidbridge") looks for
# raidbridge.dll and the bridge imports vormex.dll by that name.
function(raid_win32_dll lib description)
  set(RAID_RC_DESCRIPTION "${description}")
  set(RAID_RC_FILE ${lib}.dll)
  set(RAID_RC_NAME ${lib})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/raid_version.rc.in ${PROJECT_BINARY_DIR}/generated/${lib}_version.rc @ONLY)
  target_sources(${lib} PRIVATE ${PROJECT_BINARY_DIR}/generated/${lib}_version.rc)
  # Its unwind tables registered with its own unwinder, whatever MinGW
  # runtime was loaded first.
  target_sources(${lib} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/win32_unwind_tables.cpp)
  set_target_properties(${lib} PROPERTIES PREFIX "")
  raid_win32_strip(${lib})
endfunction()

# raid_win32_strip(<target>): the DLL or program as linked, with its symbols
# and debug information, is kept in unstripped/ (the debug zip beside the
# release zip carries it); the one in bin/ is then stripped, its section
# names cut to eight characters as an image without a string table has
# them, and its time stamp left at 0 as the linker wrote it (objcopy writes
# the time of day unless SOURCE_DATE_EPOCH says otherwise), so that two
# builds give the same bytes whatever folder they were made in.
function(raid_win32_strip target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/unstripped
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${PROJECT_BINARY_DIR}/unstripped/
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CMAKE_OBJCOPY} --strip-all --long-section-names disable $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# raid_win32_bridge_exports(): called by bridge/CMakeLists.txt. The bridge's
# export names come from a module-definition file made from
# bridge/exports.txt: each native method under the two names the JVM looks
# up. JNIEXPORT is empty in its sources so that the compiler's dllexport
# does not add a third (Java_..._method@N).
function(raid_win32_bridge_exports)
  set(def ${PROJECT_BINARY_DIR}/generated/raidbridge.def)
  add_custom_command(
    OUTPUT ${def}
    COMMAND ${CMAKE_COMMAND} -DEXPORTS=${PROJECT_SOURCE_DIR}/bridge/exports.txt -DDEF=${def}
            -P ${PROJECT_SOURCE_DIR}/cmake/bridge_exports.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/bridge/exports.txt ${PROJECT_SOURCE_DIR}/cmake/bridge_exports.cmake
    COMMENT "Generating raidbridge.def from bridge/exports.txt"
    VERBATIM)
  target_sources(raidbridge PRIVATE ${def})
  target_compile_definitions(raidbridge_objects PRIVATE JNIEXPORT=)
endfunction()

# What goes into the zip: the target windows_zip (cmake/win32_zip.cmake)
# packs what these rules install, with fixed dates in a fixed order, and
# beside it a zip of the unstripped DLLs. Called by the top-level
# CMakeLists.txt once both DLLs' targets exist.
function(raid_win32_zip)
  add_custom_target(windows_zip
    COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${PROJECT_BINARY_DIR} -DNAME=raidbridge-${PROJECT_VERSION}-win32
            -DOUT=${PROJECT_BINARY_DIR}/packages -DUNSTRIPPED=${PROJECT_BINARY_DIR}/unstripped
            -P ${PROJECT_SOURCE_DIR}/cmake/win32_zip.cmake
    DEPENDS raidbridge vormex vormexctl
    COMMENT "Packing build-win32/packages/raidbridge-${PROJECT_VERSION}-win32.zip and its -debug.zip"
    VERBATIM)
  install(TARGETS raidbridge vormex vormexctl RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  # The project's licence, as the Debian packages carry it.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/packaging/copyright.txt
                 COPYONLY)
  configure_file(${PROJECT_BINARY_DIR}/packaging/copyright.txt ${PROJECT_BINARY_DIR}/packaging/copyright.txt
                 NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright.txt DESTINATION .)
  foreach(file README.txt raidctl.cmd)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${file} ${PROJECT_BINARY_DIR}/packaging/${file}
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${file} DESTINATION .)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/java/raidctl/raidctl.schema.json
          DESTINATION .)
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
