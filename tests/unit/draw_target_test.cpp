// Drawing onto targets of other formats than the display's: a frame is an
// opaque, colour-keyed picture whatever surface it is drawn onto.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "Display.h"
#include "TestClock.h"
#include "ZKSprite.h"

namespace {

// Display depth, target depth.
class DrawTarget : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override { test_clock::set(1000); }
  Display display{std::get<0>(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(Depths, DrawTarget,
                         ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::Values(8, 16, 32)),
                         [](const auto& info) {
                           return "display" + std::to_string(std::get<0>(info.param)) + "bpp_target" +
                                  std::to_string(std::get<1>(info.param)) + "bpp";
                         });

// A white 4 x 4 sprite with one black (transparent) pixel at (1, 2), drawn
// onto a magenta target of another depth: every other pixel turns white and
// the black one keeps the backdrop. The frames are cut through a surface with
// an alpha mask; were that to leave them blending, sdl12-compat would draw
// nothing at all onto an 8-bit target.
TEST_P(DrawTarget, EveryOpaquePixelIsDrawnAndOnlyBlackIsTransparent) {
  ASSERT_TRUE(display.screen());
  const int target_bpp = std::get<1>(GetParam());
  // sdl12-compat reports 1.2.50 and up.
  if (SDL_Linked_Version()->patch >= 50 && display.bytes_per_pixel() == 3 && target_bpp == 8)
    GTEST_SKIP() << "sdl12-compat draws nothing of any colour-keyed 24-bit surface onto an "
                    "8-bit one, plain SDL surfaces included";
  const std::string path = write_bmp("dotted.bmp", 4, 4, [](int x, int y) {
    return x == 1 && y == 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  });
  ZKSprite sprite(path.c_str(), 1);
  ASSERT_TRUE(sprite.is_loaded());
  sprite.set_transparent_colour(0, 0, 0);

  zk::SurfacePtr target(SDL_CreateRGBSurface(SDL_SWSURFACE, 6, 6, target_bpp, 0, 0, 0, 0));
  ASSERT_TRUE(target);
  if (target_bpp == 8) {
    SDL_Color palette[3] = {{255, 0, 255, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}};
    SDL_SetColors(target.get(), palette, 0, 3);
  }
  const Uint32 backdrop = SDL_MapRGB(target->format, 255, 0, 255);
  fill(target.get(), backdrop);
  sprite.set_world_position(1, 1);
  sprite.update_everything();  // onto the display: the frame is encoded as in play
  sprite.draw_onto(target.get());

  // White passes through the display's and the target's formats, so it may
  // lose its low bits on the way (5-bit channels keep 248).
  const auto whitish = [](Rgb c) { return c.r >= 0xF0 && c.g >= 0xF0 && c.b >= 0xF0; };
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << ")");
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
      const bool keyed = x == 2 && y == 3;
      const Uint32 pixel = read_pixel(target.get(), x, y);
      if (inside && !keyed) EXPECT_TRUE(whitish(colour_of(target.get(), pixel)));
      else EXPECT_EQ(pixel, backdrop);
    }
  }
}

}  // namespace
