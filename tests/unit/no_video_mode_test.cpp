// Sprites, sheets and fonts convert their images to the display's format, so
// one made before a video mode is set has no image, and SDL_GetError() says
// why: with SDL not started at all, and with its video started but no mode.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Display.h"
#include "ZKFont.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace {

TEST(NoVideoMode, SpritesSheetsAndFontsSayWhyTheyHaveNoImage) {
  const std::string bmp = write_bmp("early.bmp", 32, 32, [](int x, int y) {
    return Rgb{Uint8(8 * x), Uint8(8 * y), 90};
  });
  const struct {
    const char* name;
    std::function<bool(const char*)> loads;
  } makers[] = {
      {"ZKSprite(file, columns)", [](const char* f) { return ZKSprite(f, 2).is_loaded(); }},
      {"ZKSprite(file, columns, rows)",
       [](const char* f) { return ZKSprite(f, 2, 2).is_loaded(); }},
      {"ZKSheet::load", [](const char* f) { return ZKSheet::load(f) != nullptr; }},
      {"ZKFont", [](const char* f) { return ZKFont(f, nullptr).is_loaded(); }},
  };
  for (const bool video_started : {false, true}) {
    for (const auto& m : makers) {
      SCOPED_TRACE(std::string(m.name) + (video_started ? ", video started" : ", SDL not started"));
      if (video_started) {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
      }
      SDL_ClearError();
      EXPECT_FALSE(m.loads(bmp.c_str()));
      EXPECT_NE(std::string(SDL_GetError()).find("no video mode is set"), std::string::npos)
          << "SDL_GetError() says: " << SDL_GetError();
      if (video_started) SDL_Quit();
    }
  }
  // The same file loads once a mode is set, and nothing speaks of a mode.
  // (sdl12-compat may leave an error of its own behind on success.)
  Display display(32);
  SDL_ClearError();
  EXPECT_TRUE(ZKSprite(bmp.c_str(), 2).is_loaded());
  EXPECT_EQ(std::string(SDL_GetError()).find("video mode"), std::string::npos) << SDL_GetError();
}

}  // namespace
