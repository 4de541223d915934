# The packages, built by `cpack` in the build folder:
#   Linux: Debian packages in packages/, one per install component
#     libraidbridge-jni    the native bridge, architecture-dependent (component bridge)
#     libraidbridge-java   its jar, architecture-independent, with its pom and
#                          sources jar in /usr/share/maven-repo   (component java)
#     libraidbridge-java-doc  Javadoc, docs/api.md and the samples (component doc)
#     vormex-simulator     the replacement RAID library    (component vormex)
#     raidctl              the console                     (component console)
#   32-bit Windows: not cpack but the target windows_zip: one zip of the
#     stripped DLLs, the jars and a README, and one of the unstripped DLLs
#     (cmake/win32.cmake, cmake/win32_zip.cmake).
# Included at the end of the top-level CMakeLists.txt, once every install
# rule exists.
set(CPACK_PACKAGE_NAME raidbridge)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_CONTACT "Kelvora RAID team <raid@kelvora.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip is made by the target windows_zip (cmake/win32.cmake), not cpack,
  # so that its bytes depend on nothing but the commit.
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL bridge java doc vormex console)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libvormex.so is the bridge's private library, from the vormex package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(_raid_jre "default-jre-headless (>= 2:1.17) | java17-runtime-headless")
set(_raid_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

set(CPACK_DEBIAN_BRIDGE_PACKAGE_NAME libraidbridge-jni)
set(CPACK_DEBIAN_BRIDGE_PACKAGE_SECTION java)
set(CPACK_DEBIAN_BRIDGE_PACKAGE_DEPENDS libvormex)
# The bridge came with the jar in libraidbridge-java up to 1.0.0-1.
set(CPACK_DEBIAN_BRIDGE_PACKAGE_BREAKS "libraidbridge-java (<< ${_raid_deb_version})")
set(CPACK_DEBIAN_BRIDGE_PACKAGE_REPLACES "libraidbridge-java (<< ${_raid_deb_version})")
set(CPACK_DEBIAN_BRIDGE_DESCRIPTION "Java bridge to the RAID controllers of this machine (native library)
The native library libraidbridge.so, which the classes of libraidbridge-java
load to list the machine's RAID controllers, read their attributes and
change their settings, arrays and background operations.")

set(CPACK_DEBIAN_JAVA_PACKAGE_NAME libraidbridge-java)
set(CPACK_DEBIAN_JAVA_PACKAGE_SECTION java)
set(CPACK_DEBIAN_JAVA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_JAVA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_JAVA_PACKAGE_DEPENDS "libraidbridge-jni (= ${_raid_deb_version})")
set(CPACK_DEBIAN_JAVA_DESCRIPTION "Java bridge to the RAID controllers of this machine
The peer classes (package com.kelvora.raid) and the typed API
(com.kelvora.raid.api) in kelvora-raid.jar, through which a Java
application lists the machine's RAID controllers, reads their attributes
and changes their settings, arrays and background operations. The jar is
also a Maven artifact (com.kelvora:kelvora-raid) in /usr/share/maven-repo,
with its sources jar.")

set(CPACK_DEBIAN_DOC_PACKAGE_NAME libraidbridge-java-doc)
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOC_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DOC_DESCRIPTION "Java bridge to the RAID controllers of this machine (documentation)
The Javadoc of kelvora-raid.jar (the peer classes and the typed API), the
guide to the typed API and its result codes, and the samples: a program on
the peer classes and a Maven project on the typed API.")

set(CPACK_DEBIAN_VORMEX_PACKAGE_NAME vormex-simulator)
set(CPACK_DEBIAN_VORMEX_PACKAGE_SECTION libs)
# The simulator installs libvormex.so where the bridge loads the maker's
# library: one of the two only. It provides the name the bridge depends on
# and conflicts with the maker's package of that name, so that installing
# one removes the other and a simulator never answers in the place of real
# controllers unannounced (raidctl --version says which one answers).
set(CPACK_DEBIAN_VORMEX_PACKAGE_PROVIDES libvormex)
set(CPACK_DEBIAN_VORMEX_PACKAGE_CONFLICTS libvormex)
set(CPACK_DEBIAN_VORMEX_PACKAGE_REPLACES libvormex)
set(CPACK_DEBIAN_VORMEX_DESCRIPTION "RAID library that simulates a machine of controllers (no real ones)
A replacement for the RAID controllers' management library (libvormex.so)
that simulates controllers, drives, arrays, batteries and enclosures, with
background operations that progress over time, so that the bridge and the
console run without the hardware. It takes the place of the maker's
library (package libvormex), which it conflicts with: do not install it on
a machine whose real controllers are to be managed. vormexctl makes drives
fail, moves the machine's clock and shows the shared state file; the
machine descriptions are in /usr/share/vormex/machines.")

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME raidctl)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS
    "libraidbridge-java (= ${_raid_deb_version}), libpicocli-java, ${_raid_jre}")
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION "console for the RAID controllers of this machine
raidctl shows the machine's RAID subsystems, controllers, arrays, drives,
enclosures and event logs, as text or JSON, and creates and deletes arrays,
changes settings and runs background operations such as rebuilds and
redundancy checks.")

# Lines of a description start without the blank that Debian's format puts
# before them: CPack adds it.

# Each package's /usr/share/doc/<package>: copyright and the changelogs.
set(_raid_doc_stage ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_raid_doc_stage})
foreach(_pair "bridge;libraidbridge-jni" "java;libraidbridge-java" "doc;libraidbridge-java-doc" "vormex;vormex-simulator"
              "console;raidctl")
  list(GET _pair 0 _component)
  list(GET _pair 1 _package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION share/doc/${_package} COMPONENT ${_component})
  install(CODE "
    foreach(pair \"changelog.Debian;${PROJECT_SOURCE_DIR}/packaging/debian/changelog\"
                 \"changelog;${PROJECT_SOURCE_DIR}/CHANGELOG.md\")
      list(GET pair 0 name)
      list(GET pair 1 from)
      execute_process(COMMAND gzip -9nc \"\${from}\" OUTPUT_FILE \"${_raid_doc_stage}/\${name}.gz\")
      file(INSTALL \"${_raid_doc_stage}/\${name}.gz\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/doc/${_package}\"
           PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()" COMPONENT ${_component})
endforeach()

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
