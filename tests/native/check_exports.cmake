# Checks the bridge's dynamic symbol table against bridge/exports.txt and
# that it needs libvormex.so by name (resolved at load, not opened by path).
file(STRINGS ${EXPORTS} lines REGEX "^[A-Za-z]")
set(expected "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^([A-Za-z_]+) ([A-Za-z]+) [0-9]+$" "Java_com_kelvora_raid_\\1_\\2" name "${line}")
  list(APPEND expected ${name})
endforeach()
list(SORT expected)

execute_process(COMMAND nm -D --defined-only ${BRIDGE} OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${BRIDGE}")
endif()
string(REGEX MATCHALL "Java_com_kelvora_raid_[A-Za-z_]+" exported "${nm_out}")
list(SORT exported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports differ.\nexpected: ${expected}\nexported: ${exported}")
endif()
list(LENGTH exported count)

execute_process(COMMAND readelf -d ${BRIDGE} OUTPUT_VARIABLE dyn)
if(NOT dyn MATCHES "NEEDED[^\n]*\\[libvormex\\.so\\]")
  message(FATAL_ERROR "libvormex.so is not a load-time dependency of ${BRIDGE}")
endif()
# The only search path is the bridge's own folder: a bridge copied elsewhere
# must not reach back into the tree it was built in.
string(REGEX MATCH "R(UN)?PATH[^\n]*" path "${dyn}")
string(FIND "${path}" "Library runpath: [$ORIGIN]" at)
if(NOT at GREATER -1 OR NOT path MATCHES "]$")
  message(FATAL_ERROR "the bridge's library search path is not $ORIGIN alone: ${path}")
endif()
message(STATUS "${count} native methods exported; libvormex.so needed by name, found beside the bridge")
