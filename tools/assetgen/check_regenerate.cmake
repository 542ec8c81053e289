# Runs assetgen into OUT_DIR (emptied first) and byte-compares each output
# with its committed copy: the game's files ASSETS (VOLAMO_ASSETS, separated
# by commas) in COMMITTED_DIR, the icons in COMMITTED_ICON_DIR and the
# example's sprite sheet in COMMITTED_DEMO_DIR. Fails naming every file
# that differs.

foreach(var ASSETGEN ASSETS OUT_DIR COMMITTED_DIR COMMITTED_ICON_DIR COMMITTED_DEMO_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_regenerate.cmake needs -D${var}=...")
  endif()
endforeach()

find_program(CMP cmp REQUIRED)

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${ASSETGEN}" "${OUT_DIR}/assets"
    --icons "${OUT_DIR}/icons" --demo "${OUT_DIR}/demo"
  RESULT_VARIABLE gen_result OUTPUT_QUIET)
if(NOT gen_result EQUAL 0)
  message(FATAL_ERROR "assetgen failed (${gen_result})")
endif()

# Pairs of fresh file and committed file.
set(pairs "")
string(REPLACE "," ";" assets "${ASSETS}")
foreach(name IN LISTS assets)
  list(APPEND pairs "assets/${name}|${COMMITTED_DIR}/${name}")
endforeach()
foreach(name volamo-48.png volamo-192.png volamo-256.png volamo-512.png)
  list(APPEND pairs "icons/${name}|${COMMITTED_ICON_DIR}/${name}")
endforeach()
list(APPEND pairs "demo/demo-sheet.bmp|${COMMITTED_DEMO_DIR}/demo-sheet.bmp")

set(differing "")
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 fresh)
  list(GET pair 1 committed)
  execute_process(COMMAND "${CMP}" "${OUT_DIR}/${fresh}" "${committed}"
    RESULT_VARIABLE cmp_result OUTPUT_VARIABLE cmp_out ERROR_VARIABLE cmp_out)
  if(NOT cmp_result EQUAL 0)
    string(STRIP "${cmp_out}" cmp_out)
    message(SEND_ERROR "${committed} differs from what assetgen makes now (${cmp_out}); run `make assets` to rewrite it")
    list(APPEND differing "${committed}")
  endif()
endforeach()

if(differing)
  message(FATAL_ERROR "stale committed files: ${differing}")
endif()
list(LENGTH pairs count)
message(STATUS "all ${count} generated files match the generator")
