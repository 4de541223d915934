# The compile and link flags of the project's own code, as INTERFACE
# targets that each target links where they apply (nothing here is a
# global option, so the system's libraries and the JVM see none of it):
#   raid_warnings        the warnings, errors under RAID_WERROR
#   raid_frame_limit     no stack frame above 8 KB: the bridge and the
#                        replacement library
#   raid_sanitizers      AddressSanitizer and UndefinedBehaviorSanitizer
#                        (RAID_SANITIZE, RAID_FUZZ): every native target
#   raid_fuzz_coverage   libFuzzer's coverage instrumentation (RAID_FUZZ):
#                        the code that is fuzzed, not the harness
#   raid_source_tree     headers by their path in the repository
#                        ("bridge/params.h", "vormex/library.h"): the code
#                        and the tests that reach into another folder

add_library(raid_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(raid_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(RAID_WERROR)
    target_compile_options(raid_warnings INTERFACE -Werror)
  endif()
endif()

# Native code runs on JVM threads that guarantee it little stack (16 KB on
# a 32-bit JVM): no frame of the bridge or the replacement library may pass
# 8 KB. An error under RAID_WERROR, as every warning. The sanitizers' red
# zones make frames larger than the code that ships, so they are not held
# to it.
add_library(raid_frame_limit INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT RAID_SANITIZE AND NOT RAID_FUZZ)
  target_compile_options(raid_frame_limit INTERFACE -Wframe-larger-than=8192)
endif()

add_library(raid_sanitizers INTERFACE)
if(RAID_SANITIZE OR RAID_FUZZ)
  target_compile_options(raid_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(raid_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

add_library(raid_fuzz_coverage INTERFACE)
if(RAID_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "RAID_FUZZ needs clang (CXX=clang++)")
  endif()
  target_compile_options(raid_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

add_library(raid_source_tree INTERFACE)
target_include_directories(raid_source_tree INTERFACE ${PROJECT_SOURCE_DIR})
