# The test kit: the substitutable clock (TestClock.h) and the pixel reader
# and BMP writer (Pixels.h), with SDL and the standard library only, so
# that the tests, the fuzzers and the benchmarks share one of each. Included
# by tests/, fuzz/ and bench/ (each configured in a build folder of its
# own); the first to include it defines the target.
if(TARGET test_kit)
  return()
endif()
add_library(test_kit STATIC ${CMAKE_CURRENT_LIST_DIR}/TestClock.cpp ${CMAKE_CURRENT_LIST_DIR}/Pixels.cpp)
target_include_directories(test_kit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_kit PUBLIC SDL::SDL)
# Calls to SDL_GetTicks and SDL_Delay from the program's own objects go to
# the clock. --undefined makes the linker take the clock from the archive
# whatever the order of the link line, even in a program whose first object
# to call SDL_GetTicks comes after the kit.
target_link_options(test_kit INTERFACE
  "LINKER:--wrap=SDL_GetTicks,--wrap=SDL_Delay"
  "LINKER:--undefined=__wrap_SDL_GetTicks,--undefined=__wrap_SDL_Delay")
