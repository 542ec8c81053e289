# VOLAMO_TARGET refuses what it does not know: configuring the project with
# each value below in a fresh folder must stop CMake with the message given.
#
#   cmake -DSOURCE_DIR=<source tree> -DWORK_DIR=<dir> -P check_target_choice.cmake

foreach(var SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_target_choice.cmake needs -D${var}=...")
  endif()
endforeach()

# value | what CMake must say
set(cases
  "gp2x|VOLAMO_TARGET is one of desktop, handheld, web, not 'gp2x'"
  "Desktop|VOLAMO_TARGET is one of desktop, handheld, web, not 'Desktop'"
  "|VOLAMO_TARGET is one of desktop, handheld, web, not ''"
  "web|VOLAMO_TARGET=web is configured through Emscripten's emcmake")

set(failed "")
set(index 0)
foreach(entry IN LISTS cases)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} value)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${entry}" ${after} -1 expected)
  set(dir "${WORK_DIR}/case-${index}")
  math(EXPR index "${index} + 1")
  file(REMOVE_RECURSE "${dir}")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${dir}" "-DVOLAMO_TARGET=${value}"
      -DBUILD_TESTING=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REPLACE "\n" " " flat "${out}")
  string(REGEX REPLACE " +" " " flat "${flat}")
  string(FIND "${flat}" "${expected}" at)
  if(result EQUAL 0)
    list(APPEND failed "VOLAMO_TARGET='${value}' configured")
  elseif(at EQUAL -1)
    list(APPEND failed "VOLAMO_TARGET='${value}' failed without saying \"${expected}\": ${out}")
  else()
    message(STATUS "ok  '${value}': ${expected}")
  endif()
  file(REMOVE_RECURSE "${dir}")
endforeach()
if(failed)
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "${failed}")
endif()
