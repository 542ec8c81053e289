# The game's files: the five it reads from its working folder, in the order
# it opens them. Every place that needs them all (the install rules, the web
# page's preloads, the regeneration check, the tests that break or compare
# them) takes them from here; the game's own names are its constants in
# game/Game.h, and check_asset_names.cpp, compiled into every build of the
# game, stops the build when the two differ.
#
#   VOLAMO_FONT_ASSETS   the font's glyph sheet and width table, which the
#                        engine's package also installs as its font
#   VOLAMO_ASSETS        the five names
#   VOLAMO_ASSET_FILES   the same, as paths into the source tree's assets/
#
# Run as a script (cmake -P cmake/Assets.cmake) it prints the five names on
# one line, separated by spaces, for scripts that run outside CMake.

set(VOLAMO_FONT_ASSETS vera.bmp vera.dat)
set(VOLAMO_ASSETS board.bmp ball.bmp bat.bmp ${VOLAMO_FONT_ASSETS})

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  list(JOIN VOLAMO_ASSETS " " names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${names}")
  return()
endif()

list(TRANSFORM VOLAMO_ASSETS PREPEND "${PROJECT_SOURCE_DIR}/assets/" OUTPUT_VARIABLE VOLAMO_ASSET_FILES)

# The list as a C++ initializer, for the check against game/Game.h.
list(TRANSFORM VOLAMO_ASSETS PREPEND "\"" OUTPUT_VARIABLE _volamo_quoted)
list(TRANSFORM _volamo_quoted APPEND "\"")
list(JOIN _volamo_quoted ", " VOLAMO_ASSET_INITIALIZER)
configure_file("${CMAKE_CURRENT_LIST_DIR}/AssetList.h.in" "${PROJECT_BINARY_DIR}/generated/AssetList.h" @ONLY)
unset(_volamo_quoted)
