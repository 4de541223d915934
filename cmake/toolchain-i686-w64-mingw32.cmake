# Cross build for 32-bit Windows with the posix-thread variant of mingw-w64
# (the library's std::mutex needs it):
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(RAID_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${RAID_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAID_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RAID_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${RAID_MINGW_TRIPLET}-objdump)
set(CMAKE_STRIP ${RAID_MINGW_TRIPLET}-strip)
set(CMAKE_OBJCOPY ${RAID_MINGW_TRIPLET}-objcopy)

# Target libraries and headers come from the mingw-w64 sysroot only; host
# programs (and the host's header-only packages, which the build stages
# itself) are looked up on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${RAID_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The DLLs and programs carry their own copy of libgcc, libstdc++ and
# winpthread: -static makes the linker take the archives of every library
# that has one, so nothing but vormex.dll (an import library) and the
# system DLLs is left to import.
# The DLLs carry no link time stamp, so that two builds of one commit are
# identical; they are linked with their symbols and debug information, kept
# in unstripped/ for crash analysis, and then stripped (cmake/win32.cmake).
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Test programs run under Wine.
find_program(RAID_WINE wine)
if(RAID_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RAID_WINE})
endif()
