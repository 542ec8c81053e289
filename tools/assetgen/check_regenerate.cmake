# Runs assetgen into OUT_DIR (emptied first) and byte-compares each output
# with its committed copy in COMMITTED_DIR. Fails naming every file that differs.

foreach(var ASSETGEN OUT_DIR COMMITTED_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_regenerate.cmake needs -D${var}=...")
  endif()
endforeach()

find_program(CMP cmp REQUIRED)

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${ASSETGEN}" "${OUT_DIR}"
  RESULT_VARIABLE gen_result OUTPUT_QUIET)
if(NOT gen_result EQUAL 0)
  message(FATAL_ERROR "assetgen failed (${gen_result})")
endif()

set(differing "")
foreach(name board.bmp ball.bmp bat.bmp vera.bmp vera.dat)
  execute_process(COMMAND "${CMP}" "${OUT_DIR}/${name}" "${COMMITTED_DIR}/${name}"
    RESULT_VARIABLE cmp_result OUTPUT_VARIABLE cmp_out ERROR_VARIABLE cmp_out)
  if(NOT cmp_result EQUAL 0)
    string(STRIP "${cmp_out}" cmp_out)
    message(SEND_ERROR "assets/${name} differs from what assetgen makes now (${cmp_out}); run `make assets` to rewrite it")
    list(APPEND differing ${name})
  endif()
endforeach()

if(differing)
  message(FATAL_ERROR "stale committed assets: ${differing}")
endif()
message(STATUS "all five assets match the generator")
