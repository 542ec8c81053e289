# The compile-time check of cmake/check_asset_names.cpp, tried on lists of
# its own: the build's list as it is must compile, and each list that is not
# the game's must stop the compiler with the check's message.
#
#   cmake -DCXX=<compiler> -DINCLUDES=<dir,dir,...> -DWORK_DIR=<dir>
#         -DSOURCE_DIR=<source tree> -P check_asset_names_test.cmake
# (INCLUDES: the folders Game.h needs, the game's, the engine's and SDL's,
# separated by commas; WORK_DIR: a folder for the cases' lists.) The
# build's own list, AssetList.h from cmake/Assets.cmake, is the case "build"
# when BUILD_LIST_DIR names its folder.

foreach(var CXX INCLUDES WORK_DIR SOURCE_DIR BUILD_LIST_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_asset_names_test.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "," ";" includes "${INCLUDES}")
list(TRANSFORM includes PREPEND "-I")

# name | the list | compiles?
set(game "\"board.bmp\", \"ball.bmp\", \"bat.bmp\", \"vera.bmp\", \"vera.dat\"")
set(cases
  "game|${game}|yes"
  "another_order|\"vera.dat\", \"bat.bmp\", \"board.bmp\", \"vera.bmp\", \"ball.bmp\"|yes"
  "one_renamed|\"board.bmp\", \"ball.bmp\", \"bat.bmp\", \"vera.bmp\", \"vera.wid\"|no"
  "one_missing|\"board.bmp\", \"ball.bmp\", \"bat.bmp\", \"vera.bmp\"|no"
  "one_more|${game}, \"net.bmp\"|no"
  "one_twice|\"board.bmp\", \"ball.bmp\", \"bat.bmp\", \"vera.bmp\", \"board.bmp\"|no"
  "prefix_only|\"board.bmp\", \"ball.bmp\", \"bat.bmp\", \"vera.bmp\", \"vera.da\"|no"
  "build|-|yes")

set(failed "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 list)
  list(GET entry 2 compiles)
  set(dir "${WORK_DIR}/${name}")
  if(name STREQUAL "build")
    set(dir "${BUILD_LIST_DIR}")
  else()
    file(MAKE_DIRECTORY "${dir}")
    file(WRITE "${dir}/AssetList.h" "#pragma once\n#define VOLAMO_ASSET_LIST ${list}\n")
  endif()
  execute_process(COMMAND "${CXX}" -std=c++17 -fsyntax-only -I${dir} ${includes}
      "${SOURCE_DIR}/cmake/check_asset_names.cpp"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(compiles STREQUAL "yes" AND NOT result EQUAL 0)
    list(APPEND failed "${name}: the game's own names did not compile: ${out}")
  elseif(compiles STREQUAL "no" AND result EQUAL 0)
    list(APPEND failed "${name}: a list that is not the game's compiled")
  elseif(compiles STREQUAL "no" AND NOT out MATCHES "VOLAMO_ASSETS in cmake/Assets.cmake differ")
    list(APPEND failed "${name}: the compiler stopped without the check's message: ${out}")
  else()
    message(STATUS "ok  ${name}")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "${failed}")
endif()
