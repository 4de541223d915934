# Where `cmake --install` puts things: the Debian layout, relative to the
# prefix, so that the installed tree works wherever it is put.
#   share/java                   the jars, versioned file and unversioned link
#   lib/<triplet>/jni            libraidbridge.so and libvormex.so (on the
#                                JVM's default library path on Debian)
#   bin                          raidctl, vormexctl
#   share/vormex/machines        the machine descriptions
#   share/man, share/bash-completion/completions   the console's manual and completion
# Components, one Debian package each (cmake/RaidPackaging.cmake): bridge
# (the bridge and its jar), vormex (the replacement library, vormexctl, the
# machine descriptions), console (raidctl).
include(GNUInstallDirs)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(RAID_INSTALL_JNIDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/jni)
else()
  set(RAID_INSTALL_JNIDIR lib/jni)
endif()
set(RAID_INSTALL_JAVADIR share/java)
set(RAID_INSTALL_MACHINEDIR share/vormex/machines)

# Shared libraries are installed without the executable bit, as Debian
# installs them.
set(RAID_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# install_generated_if_present(<file> DESTINATION <dir> COMPONENT <c>)
# Installs a file that another step generates (a manual page, a completion
# script) when it is there at install time.
function(install_generated_if_present file)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESTINATION;COMPONENT" "")
  install(CODE "
    if(EXISTS \"${file}\")
      file(INSTALL \"${file}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${ARG_DESTINATION}\")
    endif()" COMPONENT ${ARG_COMPONENT})
endfunction()
