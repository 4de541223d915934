# Writes a manual page from its template and a program's --help: the lines
# of the help from its first line that starts with "commands:" become the
# page's COMMANDS section, so that the page lists what the program does.
# Without PROGRAM only the version is filled in.
#   cmake -DPROGRAM=... -DTEMPLATE=... -DOUT=... -DVERSION=... -P ManFromHelp.cmake
cmake_minimum_required(VERSION 3.21)
file(READ "${TEMPLATE}" page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
if(NOT PROGRAM)
  file(WRITE "${OUT}" "${page}")
  return()
endif()
set(ENV{VORMEX_STATE} "")
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help exited ${rc}")
endif()
string(FIND "${help}" "\ncommands:" at)
if(at LESS 0)
  message(FATAL_ERROR "${PROGRAM} --help lists no commands")
endif()
math(EXPR at "${at} + 1")
string(SUBSTRING "${help}" ${at} -1 commands)
string(REGEX REPLACE "\n+$" "" commands "${commands}")
# roff: a backslash is written \e; a line starting with . or ' is protected.
string(REPLACE "\\" "\\e" commands "${commands}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" commands "${commands}")
string(REPLACE "@COMMANDS@" "${commands}" page "${page}")
file(WRITE "${OUT}" "${page}")
