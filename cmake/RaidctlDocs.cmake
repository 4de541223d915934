# raidctl's operator files, made at build time from the built console:
#   man/raidctl.1.gz          the manual page, written from picocli's command
#                             model by a small build-only tool (raidctl-docs.jar)
#   completion/raidctl        bash completion, by picocli.AutoComplete (through
#                             the build-only tool's Completion)
#   java/raidctl.jsa          a class-data sharing archive of the console's runs
#                             (com.kelvora.raidctl.Warmup --machine: every class
#                             of the jars, the command model, the read commands
#                             on the built-in machine), which the build tree's
#                             launcher uses to start faster (RAIDCTL_ARCHIVE, for
#                             the launcher template)
# and their install rules; the test raidctl_help_readme compares
# `raidctl --help` with the README's manual block.
#
# Included by java/CMakeLists.txt once raidctl.jar and the launcher's class
# path are defined (RAIDCTL_JAR, KELVORA_RAID_JAR, PICOCLI_JAR,
# RAIDCTL_CLASSPATH, RAIDCTL_JAVA). The same file runs in script mode
# (cmake -P) for the steps that must not fail the build:
#   -DRAIDCTL_STEP=archive   dumps the archive; a JVM that cannot leaves none
#   -DRAIDCTL_STEP=help      compares the help with the README's block
#   -DRAIDCTL_STEP=sourced   drops the "#!" line of a script that is only
#                            sourced (the completion, as bash-completion
#                            loads it)

if(CMAKE_SCRIPT_MODE_FILE)
  if(RAIDCTL_STEP STREQUAL "archive")
    # Written beside its final name and renamed: a JVM given a truncated
    # archive dies, so the launcher must only ever see a whole one.
    file(REMOVE "${ARCHIVE}" "${ARCHIVE}.tmp")
    set(ENV{VORMEX_STATE} "")
    unset(ENV{VORMEX_MACHINE})
    unset(ENV{VORMEX_CLOCK})
    execute_process(
      COMMAND "${JAVA}" -XX:ArchiveClassesAtExit=${ARCHIVE}.tmp -Xlog:cds=off -Xlog:cds+dynamic=off
              -Djava.library.path=${LIBRARY_DIR} -cp ${CLASSPATH} com.kelvora.raidctl.Warmup --machine
      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0 AND EXISTS "${ARCHIVE}.tmp")
      file(RENAME "${ARCHIVE}.tmp" "${ARCHIVE}")
    else()
      file(REMOVE "${ARCHIVE}.tmp")
      message(STATUS "raidctl: this JVM made no class-data archive; raidctl starts without one")
    endif()
    file(TOUCH "${STAMP}")
  elseif(RAIDCTL_STEP STREQUAL "sourced")
    file(READ "${FILE}" script)
    string(REGEX REPLACE "^#![^\n]*\n" "" script "${script}")
    file(WRITE "${FILE}" "${script}")
  elseif(RAIDCTL_STEP STREQUAL "help")
    file(READ "${README}" readme)
    string(FIND "${readme}" "<!-- raidctl --help -->\n```\n" start)
    if(start LESS 0)
      message(FATAL_ERROR "${README} has no block after the line <!-- raidctl --help -->")
    endif()
    math(EXPR start "${start} + 28")
    string(SUBSTRING "${readme}" ${start} -1 rest)
    string(FIND "${rest}" "\n```" end)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" 0 ${end} block)
    set(ENV{VORMEX_STATE} "")
    execute_process(COMMAND "${RAIDCTL}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "raidctl --help exited with ${rc}")
    endif()
    if(NOT help STREQUAL block)
      file(WRITE "${OUT}" "${help}")
      message(FATAL_ERROR "raidctl --help differs from the README's block after <!-- raidctl --help -->;"
                          " the help as printed now is in ${OUT}")
    endif()
  endif()
  return()
endif()

set(_raidctl_this "${CMAKE_CURRENT_LIST_FILE}")
set(_raidctl_tools_dir "${PROJECT_SOURCE_DIR}/java/raidctl/tools")
set(_raidctl_run_cp "${KELVORA_RAID_JAR}:${RAIDCTL_JAR}:${PICOCLI_JAR}")

# The build-only tool that writes the manual page.
set(_raidctl_docs_sources "${_raidctl_tools_dir}/com/kelvora/raidctl/tools/ManPage.java"
                          "${_raidctl_tools_dir}/com/kelvora/raidctl/tools/Completion.java")
add_jar(raidctl_docs_jar
  SOURCES ${_raidctl_docs_sources}
  INCLUDE_JARS kelvora_raid raidctl_jar "${PICOCLI_JAR}"
  OUTPUT_NAME raidctl-docs
  OUTPUT_DIR "${PROJECT_BINARY_DIR}/java/tools")
get_target_property(_raidctl_docs_jar raidctl_docs_jar JAR_FILE)

set(_raidctl_man "${PROJECT_BINARY_DIR}/man/raidctl.1")
add_custom_command(
  OUTPUT "${_raidctl_man}.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
  COMMAND "${Java_JAVA_EXECUTABLE}" -cp "${_raidctl_docs_jar}:${_raidctl_run_cp}"
          com.kelvora.raidctl.tools.ManPage "${_raidctl_man}" "${PROJECT_VERSION}"
  COMMAND gzip -9nf "${_raidctl_man}"
  DEPENDS "${_raidctl_docs_jar}" "${RAIDCTL_JAR}" "${KELVORA_RAID_JAR}" "${RAIDCTL_HELP_STAMP}"
  COMMENT "Writing raidctl's manual page"
  VERBATIM)

set(_raidctl_completion "${PROJECT_BINARY_DIR}/completion/raidctl")
add_custom_command(
  OUTPUT "${_raidctl_completion}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/completion"
  COMMAND "${Java_JAVA_EXECUTABLE}" -cp "${_raidctl_docs_jar}:${_raidctl_run_cp}"
          com.kelvora.raidctl.tools.Completion "${_raidctl_completion}"
  COMMAND "${CMAKE_COMMAND}" -DRAIDCTL_STEP=sourced "-DFILE=${_raidctl_completion}" -P "${_raidctl_this}"
  DEPENDS "${_raidctl_docs_jar}" "${RAIDCTL_JAR}" "${KELVORA_RAID_JAR}" "${RAIDCTL_HELP_STAMP}"
  COMMENT "Writing raidctl's bash completion"
  VERBATIM)
add_custom_target(raidctl_docs ALL DEPENDS "${_raidctl_man}.gz" "${_raidctl_completion}")
add_dependencies(raidctl_docs raidctl_docs_jar raidctl_help)

# The class-data archive of the build tree's launcher: dumped with the very
# class path the launcher uses (a JVM uses an archive only for the class path
# and jars it was made with). When the jars change the archive is made anew;
# a stale or foreign one is ignored by the JVM, silently (the launcher turns
# the class-data messages off).
set(RAIDCTL_ARCHIVE "${PROJECT_BINARY_DIR}/java/raidctl.jsa")
add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/java/raidctl.jsa.stamp"
  COMMAND "${CMAKE_COMMAND}" -DRAIDCTL_STEP=archive "-DJAVA=${RAIDCTL_JAVA}" "-DARCHIVE=${RAIDCTL_ARCHIVE}"
          "-DLIBRARY_DIR=${KELVORA_NATIVE_LIBRARY_DIR}" "-DCLASSPATH=${RAIDCTL_CLASSPATH}"
          "-DSTAMP=${PROJECT_BINARY_DIR}/java/raidctl.jsa.stamp" -P "${_raidctl_this}"
  DEPENDS "${RAIDCTL_JAR}" "${KELVORA_RAID_JAR}" "${RAIDCTL_HELP_STAMP}" raidbridge vormex
  COMMENT "Writing raidctl's class-data archive"
  VERBATIM)
add_custom_target(raidctl_archive ALL DEPENDS "${PROJECT_BINARY_DIR}/java/raidctl.jsa.stamp")
add_dependencies(raidctl_archive raidctl_jar raidctl_help kelvora_raid raidbridge vormex)

# Installed: every command's pages are in the one raidctl(1); the completion
# under bash-completion's folder (java/CMakeLists.txt installs both, when
# made). The installed launcher finds its archive in lib/raidctl/; it is made
# for the JVM of the machine it runs on, so not at build time: by
# `cmake --install` straight into its prefix (not into a DESTDIR or a
# package, whose paths are not yet the ones it will run from), and by the
# Debian package's postinst.
# Run once the launcher is installed: deferred to the end of the including
# folder, whose install rules come after this file's.
function(_raidctl_install_archive)
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND NOT CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
      execute_process(COMMAND \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/raidctl\" --make-archive
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      if(NOT rc EQUAL 0)
        message(STATUS \"raidctl: no class-data archive made (exit \${rc}); raidctl starts without one\")
      endif()
    endif()" COMPONENT console)
endfunction()
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.19)
  cmake_language(DEFER CALL _raidctl_install_archive)
else()
  _raidctl_install_archive()
endif()
set(CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/debian/raidctl/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/raidctl/prerm;${PROJECT_SOURCE_DIR}/packaging/debian/raidctl/triggers"
    CACHE INTERNAL "The console package's maintainer scripts and trigger (its class-data archive)")
set(CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_STRICT_PERMISSION ON CACHE INTERNAL "")

# `raidctl --help` is the README's manual block, word for word.
if(RAID_BUILD_TESTS)
  add_test(NAME raidctl_help_readme
           COMMAND "${CMAKE_COMMAND}" -DRAIDCTL_STEP=help "-DRAIDCTL=${PROJECT_BINARY_DIR}/raidctl"
                   "-DREADME=${PROJECT_SOURCE_DIR}/README.md" "-DOUT=${PROJECT_BINARY_DIR}/raidctl-help.txt"
                   -P "${_raidctl_this}")
  add_test(NAME raidctl_man_completion
           COMMAND bash "${PROJECT_SOURCE_DIR}/tests/raidctl_docs.sh" "${PROJECT_BINARY_DIR}")
  set_tests_properties(raidctl_help_readme raidctl_man_completion PROPERTIES LABELS java TIMEOUT 120)
endif()
