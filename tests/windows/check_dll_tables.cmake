# Checks the export and import tables of the two Windows DLLs, as objdump -p
# shows them, and the argument counts of bridge/exports.txt against the
# native methods the Java peer classes declare:
#  - raidbridge.dll exports every native method (and JNI_OnLoad) under
#    _Java_<pkg>_<Class>_<method>@N, N = 4 bytes for the environment, the
#    class and each argument, and under the plain name; nothing else;
#  - vormex.dll exports every i2_ function undecorated (plain C calls) and
#    otherwise only its vx_test_, vx_control_ and vx_fault_ controls;
#  - raidbridge.dll imports vormex.dll by name, and only i2_ functions from
#    it; neither DLL imports anything else but KERNEL32 and msvcrt (the C++
#    and thread runtimes are linked in), and vormex.dll ADVAPI32 (the
#    access lists of its state and capture files);
#  - every line of exports.txt has the argument count of the Java method.
#
#   cmake -DOBJDUMP=... -DBRIDGE=raidbridge.dll -DVORMEX=vormex.dll -DEXPORTS=bridge/exports.txt
#         -DFUNCTIONS=vormex/functions.def -DJAVA=<dir of the peer classes' sources> -P check_dll_tables.cmake
cmake_minimum_required(VERSION 3.18)
foreach(var OBJDUMP BRIDGE VORMEX EXPORTS FUNCTIONS JAVA)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

set(failures "")
macro(fail text)
  string(APPEND failures "\n  ${text}")
endmacro()

# Compares two lists as sets and reports what one has and the other lacks.
function(compare_sets what expected actual)
  set(missing ${expected})
  set(extra ${actual})
  if(actual)
    list(REMOVE_ITEM missing ${actual})
  endif()
  if(expected)
    list(REMOVE_ITEM extra ${expected})
  endif()
  set(out "")
  if(missing)
    string(APPEND out "\n  ${what}: missing ${missing}")
  endif()
  if(extra)
    string(APPEND out "\n  ${what}: unexpected ${extra}")
  endif()
  set(failures "${failures}${out}" PARENT_SCOPE)
endfunction()

# objdump -p of a DLL: its export names, imported DLLs and, per imported
# DLL, the names taken from it (<prefix>_IMPORTS_<dll in lower case>).
function(read_tables dll prefix)
  execute_process(COMMAND ${OBJDUMP} -p ${dll} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${dll} failed")
  endif()
  string(REPLACE ";" "," out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(exports "")
  set(dlls "")
  set(section "")
  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(section exports)
    elseif(line MATCHES "^[ \t]*DLL Name: (.+)$")
      set(section imports)
      set(current "${CMAKE_MATCH_1}")
      list(APPEND dlls "${current}")
      string(TOLOWER "${current}" current)
      set(${prefix}_IMPORTS_${current} "")
    elseif(line MATCHES "^[ \t]*$")
      set(section "")
    elseif(section STREQUAL "exports" AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(section STREQUAL "imports" AND line MATCHES "^[ \t]*[0-9a-f]+[ \t]+[0-9]+[ \t]+([^ \t]+)")
      list(APPEND ${prefix}_IMPORTS_${current} "${CMAKE_MATCH_1}")
      set(${prefix}_IMPORTS_${current} "${${prefix}_IMPORTS_${current}}" PARENT_SCOPE)
    endif()
  endforeach()
  set(${prefix}_EXPORTS "${exports}" PARENT_SCOPE)
  set(${prefix}_DLLS "${dlls}" PARENT_SCOPE)
endfunction()

# --- exports.txt -----------------------------------------------------------
file(STRINGS ${EXPORTS} lines)
set(listed "")
set(bridge_expected _JNI_OnLoad@8 JNI_OnLoad)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z][A-Za-z0-9]*(_[A-Z][A-Za-z0-9]*)?) ([A-Za-z][A-Za-z0-9]*) ([0-9]+)$")
    message(FATAL_ERROR "${EXPORTS}: malformed line '${line}'")
  endif()
  list(APPEND listed "${CMAKE_MATCH_1}.${CMAKE_MATCH_3}(${CMAKE_MATCH_4})")
  math(EXPR bytes "8 + 4 * ${CMAKE_MATCH_4}")
  set(name Java_com_kelvora_raid_${CMAKE_MATCH_1}_${CMAKE_MATCH_3})
  list(APPEND bridge_expected _${name}@${bytes} ${name})
endforeach()

# --- the Java peer classes' native methods ---------------------------------
# Every argument is a reference (4 bytes); a long or double would take 8 and
# is refused, since exports.txt counts arguments, not bytes.
# The typed API's natives (subpackages api and internal) are listed as
# <subpackage>_<Class>.
file(GLOB java_sources ${JAVA}/*.java ${JAVA}/api/*.java ${JAVA}/internal/*.java)
set(declared "")
foreach(source IN LISTS java_sources)
  get_filename_component(cls ${source} NAME_WE)
  get_filename_component(dir ${source} DIRECTORY)
  get_filename_component(dir ${dir} NAME)
  if(dir STREQUAL "api" OR dir STREQUAL "internal")
    set(cls "${dir}_${cls}")
  endif()
  file(READ ${source} text)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(REGEX MATCHALL "static native [A-Za-z_.]+(\\[\\])? [A-Za-z_][A-Za-z0-9_]* ?\\([^)]*\\)" methods "${text}")
  foreach(m IN LISTS methods)
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*) ?\\(([^)]*)\\)" ignored "${m}")
    set(method ${CMAKE_MATCH_1})
    set(params "${CMAKE_MATCH_2}")
    # Generic arguments hold commas of their own.
    while(params MATCHES "<[^<>]*>")
      string(REGEX REPLACE "<[^<>]*>" "" params "${params}")
    endwhile()
    string(STRIP "${params}" params)
    if(params STREQUAL "")
      set(count 0)
    else()
      string(REGEX MATCHALL "," commas "${params}")
      list(LENGTH commas count)
      math(EXPR count "${count} + 1")
    endif()
    if(params MATCHES "(^|, ?)(final )?(long|double) ")
      fail("${cls}.${method}: a long or double argument takes 8 bytes")
    endif()
    list(APPEND declared "${cls}.${method}(${count})")
  endforeach()
endforeach()
if(NOT declared)
  message(FATAL_ERROR "no native methods found in ${JAVA}")
endif()
compare_sets("exports.txt against the Java native methods" "${declared}" "${listed}")

# --- raidbridge.dll ----------------------------------------------------------
read_tables(${BRIDGE} BRIDGE)
compare_sets("raidbridge.dll exports" "${bridge_expected}" "${BRIDGE_EXPORTS}")
set(bridge_dlls "")
foreach(dll IN LISTS BRIDGE_DLLS)
  string(TOLOWER "${dll}" lower)
  list(APPEND bridge_dlls ${lower})
endforeach()
compare_sets("raidbridge.dll imports" "kernel32.dll;msvcrt.dll;vormex.dll" "${bridge_dlls}")
foreach(name IN LISTS BRIDGE_IMPORTS_vormex.dll)
  if(NOT name MATCHES "^i2_[A-Za-z]+$")
    fail("raidbridge.dll takes ${name} from vormex.dll")
  endif()
endforeach()

# --- vormex.dll --------------------------------------------------------------
file(STRINGS ${FUNCTIONS} fn_lines REGEX "^VX_FUNCTION\\(")
set(functions "")
foreach(line IN LISTS fn_lines)
  string(REGEX REPLACE "^VX_FUNCTION\\(([A-Za-z0-9_]+)\\).*" "\\1" fn "${line}")
  list(APPEND functions ${fn})
endforeach()
read_tables(${VORMEX} VORMEX)
set(library_exports "")
foreach(name IN LISTS VORMEX_EXPORTS)
  if(NOT name MATCHES "^vx_(test|control|fault)_[a-z_]+$")
    list(APPEND library_exports ${name})
  endif()
endforeach()
compare_sets("vormex.dll exports" "${functions}" "${library_exports}")
set(vormex_dlls "")
foreach(dll IN LISTS VORMEX_DLLS)
  string(TOLOWER "${dll}" lower)
  list(APPEND vormex_dlls ${lower})
endforeach()
compare_sets("vormex.dll imports" "advapi32.dll;kernel32.dll;msvcrt.dll" "${vormex_dlls}")

if(failures)
  message(FATAL_ERROR "DLL tables differ:${failures}")
endif()
list(LENGTH listed methods)
list(LENGTH functions fns)
message(STATUS "raidbridge.dll: ${methods} native methods under both names, imports ${BRIDGE_DLLS}; "
               "vormex.dll: ${fns} i2_ functions, imports ${VORMEX_DLLS}")
