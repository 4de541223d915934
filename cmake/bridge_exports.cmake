# Reads bridge/exports.txt (class, method, number of Java arguments; a class
# of a subpackage is written sub_Class, as its JNI name has it) and
# writes what the 32-bit Windows build needs from it:
#   DEF    (optional) the module-definition file of raidbridge.dll: every native
#          method (and JNI_OnLoad) exported under the two names the JVM
#          looks up, _Java_<pkg>_<Class>_<method>@N and the plain name,
#          both bound to the symbol the compiler made, Java_..._method@N.
#   TABLE  (optional) the same list as RAID_EXPORT(Class, method, args)
#          lines for the Windows test program.
# N = 4 bytes for each argument: the environment, the class and every Java
# argument (all are references). The compiler decorates the symbol from the
# real argument list, so a count here that disagrees with the code names a
# symbol that does not exist and the link fails.
#
#   cmake -DEXPORTS=bridge/exports.txt [-DDEF=out.def] [-DTABLE=out.inc] -P bridge_exports.cmake
cmake_minimum_required(VERSION 3.18)
if(NOT EXPORTS OR (NOT DEF AND NOT TABLE))
  message(FATAL_ERROR "usage: cmake -DEXPORTS=<exports.txt> [-DDEF=<out.def>] [-DTABLE=<out.inc>] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(package com_kelvora_raid)
file(STRINGS ${EXPORTS} lines)
set(def "; Generated from bridge/exports.txt; do not edit.\nLIBRARY raidbridge.dll\nEXPORTS\n")
string(APPEND def "  _JNI_OnLoad@8 = JNI_OnLoad@8\n  JNI_OnLoad = JNI_OnLoad@8\n")
set(table "// Generated from bridge/exports.txt; do not edit.\n")
set(seen "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z][A-Za-z0-9]*(_[A-Z][A-Za-z0-9]*)?) ([A-Za-z][A-Za-z0-9]*) ([0-9]+)$")
    message(FATAL_ERROR "${EXPORTS}: malformed line '${line}' (expected: Class method arguments)")
  endif()
  set(cls ${CMAKE_MATCH_1})
  set(method ${CMAKE_MATCH_3})
  set(args ${CMAKE_MATCH_4})
  if("${cls}.${method}" IN_LIST seen)
    message(FATAL_ERROR "${EXPORTS}: ${cls}.${method} is listed twice")
  endif()
  list(APPEND seen "${cls}.${method}")
  math(EXPR bytes "8 + 4 * ${args}")
  set(name Java_${package}_${cls}_${method})
  string(APPEND def "  _${name}@${bytes} = ${name}@${bytes}\n  ${name} = ${name}@${bytes}\n")
  string(APPEND table "RAID_EXPORT(${cls}, ${method}, ${args})\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXPORTS}: no native methods listed")
endif()

# Rewrite only on change, so that an unchanged list relinks nothing.
function(write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()
if(DEF)
  write_if_changed(${DEF} "${def}")
endif()
if(TABLE)
  write_if_changed(${TABLE} "${table}")
endif()
