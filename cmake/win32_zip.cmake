# The Windows zip, the same bytes from every build of one commit:
#   cmake -DBINARY_DIR=<build-win32> -DNAME=<raidbridge-VERSION-win32> -DOUT=<folder>
#         -DUNSTRIPPED=<folder of the unstripped DLLs> -P cmake/win32_zip.cmake
# Installs the build's Windows files into a staging folder, gives every file
# and folder one date (SOURCE_DATE_EPOCH when set, else 2026-01-01 00:00 UTC)
# and fixed modes, and zips them in name order with no extra fields (which
# would carry access and change times), the time zone UTC. Beside it,
# NAME-debug.zip holds the DLLs and vormexctl.exe as linked, with their
# symbols and debug information, for crash analysis. Needs zip (scripts/deps.sh windows).
foreach(var BINARY_DIR NAME OUT UNSTRIPPED)
  if(NOT ${var})
    message(FATAL_ERROR "win32_zip.cmake: ${var} is not set")
  endif()
endforeach()
find_program(ZIP zip)
if(NOT ZIP)
  message(FATAL_ERROR "win32_zip.cmake: zip not found (scripts/deps.sh windows installs it)")
endif()
set(epoch 1767225600)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
endif()

# zip <archive> <staging folder>: everything under it, in name order.
function(pack archive stage)
  file(GLOB_RECURSE entries RELATIVE ${stage} LIST_DIRECTORIES true ${stage}/*)
  list(SORT entries)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${stage}/${entry})
      file(CHMOD ${stage}/${entry} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD ${stage}/${entry} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
  execute_process(COMMAND touch -h -d @${epoch} ${entries} WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "win32_zip.cmake: cannot set the dates in ${stage}")
  endif()
  file(REMOVE ${archive})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -q -X -D ${archive} ${entries}
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "win32_zip.cmake: zip failed for ${archive}")
  endif()
endfunction()

set(stage ${OUT}/stage)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${stage}/release/${NAME}
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "win32_zip.cmake: installing into ${stage}/release failed")
endif()
file(COPY ${UNSTRIPPED}/raidbridge.dll ${UNSTRIPPED}/vormex.dll ${UNSTRIPPED}/vormexctl.exe
     DESTINATION ${stage}/debug/${NAME}-debug)
pack(${OUT}/${NAME}.zip ${stage}/release)
pack(${OUT}/${NAME}-debug.zip ${stage}/debug)
file(REMOVE_RECURSE ${stage})
message(STATUS "Windows zip: ${OUT}/${NAME}.zip, debug files: ${OUT}/${NAME}-debug.zip")
