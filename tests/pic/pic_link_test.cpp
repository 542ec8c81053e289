// The engine inside a shared library (engine_library.cpp) works as it does
// linked into a program.
#include <gtest/gtest.h>

#include <string>

#include "Display.h"

extern "C" int zkengine_library_draw(const char* sheet_file, int x, int y);

namespace {

TEST(EngineInASharedLibrary, DrawsAndCollides) {
  Display display(32);
  SDL_Surface* screen = display.screen();
  ASSERT_NE(screen, nullptr);
  const std::string sheet = write_bmp("library.bmp", 4, 4, [](int px, int) {
    return px == 0 ? Rgb{0, 0, 0} : Rgb{200, 40, 90};
  });
  const Uint32 backdrop = SDL_MapRGB(screen->format, 10, 20, 30);
  fill(screen, backdrop);
  EXPECT_EQ(zkengine_library_draw(sheet.c_str(), 10, 20), 4);
  EXPECT_EQ(read_pixel(screen, 10, 20), backdrop) << "black is transparent";
  EXPECT_EQ(colour_of(screen, read_pixel(screen, 12, 21)), (Rgb{200, 40, 90}));
}

}  // namespace
