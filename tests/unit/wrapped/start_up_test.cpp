// Start-up when SDL cannot make what the game asks for, and the window's
// icon as SDL is given it. This program alone is linked with --wrap for
// SDL_SetVideoMode, SDL_RWFromFile, SDL_CreateRGBSurface and SDL_WM_SetIcon,
// so a test can refuse the video mode, the n-th opening of one file, or
// every surface made before the video mode (the icon's), and see the icon
// handed to SDL; unless a test asks, each call is SDL's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Display.h"
#include "Game.h"
#include "TestClock.h"
#include "WindowIcon.h"
#include "WorkingDirectory.h"
#if __has_include("WindowIconPixels.h")
#include "WindowIconPixels.h"  // the icon art, generated into the build tree
#define VOLAMO_HAVE_ICON_ART 1
#endif

namespace {

struct Refusals {
  bool modes = false;                      // every video mode
  std::string file;                        // the opening number `nth` of this file
  int nth = 0;
  bool surfaces_before_mode = false;       // surfaces made before the next video mode
};
Refusals refuse;
int mode_requests = 0;
// What each SDL_SetVideoMode call asked for.
struct ModeAsked {
  int w, h, bpp;
  Uint32 flags;
};
std::vector<ModeAsked> modes_asked;
int refused_surfaces = 0;
std::map<std::string, int> opens;  // SDL_RWFromFile calls by file name

// What SDL_WM_SetIcon was given: each pixel's colour in the surface's own
// format, row by row, and the mask.
struct IconSeen {
  int calls = 0;
  int w = 0, h = 0;
  std::vector<Rgb> colours;
  std::vector<Uint8> mask;
};
IconSeen icon_seen;

void reset() {
  refuse = Refusals();
  mode_requests = refused_surfaces = 0;
  modes_asked.clear();
  opens.clear();
  icon_seen = IconSeen();
}

}  // namespace

extern "C" {
SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_RWops* __real_SDL_RWFromFile(const char* file, const char* mode);
SDL_Surface* __real_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 rmask,
                                         Uint32 gmask, Uint32 bmask, Uint32 amask);
void __real_SDL_WM_SetIcon(SDL_Surface* icon, Uint8* mask);

SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
  ++mode_requests;
  modes_asked.push_back({width, height, bpp, flags});
  refuse.surfaces_before_mode = false;
  if (refuse.modes) {
    SDL_SetError("no such mode");  // as a display without a 320x240 mode
    return nullptr;
  }
  return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

SDL_RWops* __wrap_SDL_RWFromFile(const char* file, const char* mode) {
  const std::string name = file ? file : "";
  if (++opens[name] == refuse.nth && name == refuse.file) {
    SDL_SetError("refused by the test");  // as a file made unreadable between two loads
    return nullptr;
  }
  return __real_SDL_RWFromFile(file, mode);
}

SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 rmask,
                                         Uint32 gmask, Uint32 bmask, Uint32 amask) {
  if (refuse.surfaces_before_mode) {
    ++refused_surfaces;
    SDL_SetError("out of memory");
    return nullptr;
  }
  return __real_SDL_CreateRGBSurface(flags, width, height, depth, rmask, gmask, bmask, amask);
}

void __wrap_SDL_WM_SetIcon(SDL_Surface* icon, Uint8* mask) {
  ++icon_seen.calls;
  if (icon) {
    icon_seen.w = icon->w;
    icon_seen.h = icon->h;
    icon_seen.colours.clear();
    for (int y = 0; y < icon->h; ++y)
      for (int x = 0; x < icon->w; ++x) icon_seen.colours.push_back(colour_of(icon, read_pixel(icon, x, y)));
    if (mask) icon_seen.mask.assign(mask, mask + (icon->w + 7) / 8 * icon->h);
  }
  __real_SDL_WM_SetIcon(icon, mask);
}
}  // extern "C"

namespace {

class GameStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    test_clock::set(0);
    ASSERT_FALSE(start_dir_.path().empty());
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
  }
  void TearDown() override { reset(); }
  SavedWorkingDirectory start_dir_;
};

TEST_F(GameStartUp, AVideoModeThatCannotBeSetIsReportedAndSdlShutDown) {
  refuse.modes = true;
  game::Game g(32);
  EXPECT_FALSE(g.start());
  EXPECT_EQ(mode_requests, 1);
  EXPECT_EQ(g.error(), "cannot set the 320x240 video mode: no such mode");
  EXPECT_EQ(g.screen(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL is shut down again";
}

// With SDL's timer, audio, video and joystick started, the game asks SDL
// once for a 320x240 software display at its depth (0: the display's own),
// with no flags at all: no hardware surface, no double
// buffer, no fullscreen, which a launcher's fullscreen request gets from a
// toggle afterwards. A driver with hardware displays would otherwise show
// the game's updates late or not at all.
TEST_F(GameStartUp, AsksForASoftwareDisplayOfItsSizeAndDepth) {
  for (const char* fullscreen : {static_cast<const char*>(nullptr), "1"}) {
    for (const int bpp : {0, 8, 16, 24, 32}) {
      SCOPED_TRACE(std::to_string(bpp) + " bpp" + (fullscreen ? ", fullscreen asked for" : ""));
      reset();
      if (fullscreen) setenv("VOLAMO_FULLSCREEN", fullscreen, 1);
      game::Game g(bpp);
      const bool started = g.start();
      unsetenv("VOLAMO_FULLSCREEN");
      ASSERT_TRUE(started) << g.error();
      ASSERT_EQ(modes_asked.size(), 1u);
      EXPECT_EQ(modes_asked[0].w, 320);
      EXPECT_EQ(modes_asked[0].h, 240);
      EXPECT_EQ(modes_asked[0].bpp, bpp);
      EXPECT_EQ(modes_asked[0].flags, 0u);
      ASSERT_TRUE(g.screen());
      EXPECT_EQ(g.screen()->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF), 0u) << "a software display";
      EXPECT_EQ(g.screen()->w, 320);
      EXPECT_EQ(g.screen()->h, 240);
      // Audio too, though nothing plays.
      const Uint32 subsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
      EXPECT_EQ(SDL_WasInit(subsystems), subsystems);
      g.pass();
      EXPECT_TRUE(g.running());
      g.shutdown();
    }
  }
}

// Each image the game loads fails in turn when its file cannot be opened at
// that moment, the files before it loaded: start-up names the file, with
// SDL's reason, shuts SDL down and keeps nothing of what it made. The bats
// share one file: the left bat's load comes after the right bat's loaded.
TEST_F(GameStartUp, AnImageThatCannotBeOpenedWhenItsLoadComesIsNamed) {
  const struct {
    const char* what;
    const char* file;
    int nth;  // the opening of `file` that is refused
  } cases[] = {
      {"the board", "board.bmp", 1}, {"the glyph sheet", "vera.bmp", 1}, {"the ball", "ball.bmp", 1},
      {"the right bat", "bat.bmp", 1}, {"the left bat", "bat.bmp", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    refuse.file = c.file;
    refuse.nth = c.nth;
    game::Game g(32);
    EXPECT_FALSE(g.start());
    EXPECT_EQ(opens[c.file], c.nth) << "the files before it loaded, and it was opened no more";
    EXPECT_EQ(g.error(), std::string("cannot load ") + c.file + ": refused by the test");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL is shut down again";
    EXPECT_EQ(g.screen(), nullptr);
    EXPECT_EQ(g.ball(), nullptr);
    EXPECT_EQ(g.right_bat(), nullptr);
    EXPECT_EQ(g.left_bat(), nullptr);
  }
}

// A window icon whose surface cannot be made is left out: the window gets
// no icon, and the game starts and plays all the same.
TEST_F(GameStartUp, AnIconThatCannotBeMadeIsLeftOut) {
  refuse.surfaces_before_mode = true;
  game::Game g(32);
  ASSERT_TRUE(g.start()) << g.error();
  if (refused_surfaces == 0) GTEST_SKIP() << "this build gives its window no icon";
  EXPECT_EQ(refused_surfaces, 1) << "the icon's surface alone";
  EXPECT_EQ(icon_seen.calls, 0) << "no icon is set";
  g.pass();
  EXPECT_TRUE(g.running());
}

// The icon handed to SDL is the icon art: every pixel's colour as the
// surface's own format reads it (a wrong channel mask shows here on classic
// SDL, which shows the icon by that format), and the mask as drawn.
TEST(WindowIcon, IsTheIconArt) {
  reset();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  game::set_window_icon();
  SDL_Quit();
  if (icon_seen.calls == 0) GTEST_SKIP() << "this build gives its window no icon";
#ifndef VOLAMO_HAVE_ICON_ART
  FAIL() << "the build sets an icon, but its art's header is not in the build tree for this test";
#else
  ASSERT_EQ(icon_seen.calls, 1);
  ASSERT_EQ(icon_seen.w, game::icon::kSize);
  ASSERT_EQ(icon_seen.h, game::icon::kSize);
  int wrong = 0;
  std::string first;
  for (int i = 0; i < game::icon::kSize * game::icon::kSize; ++i) {
    const Rgb art = {game::icon::kRgb[3 * i], game::icon::kRgb[3 * i + 1], game::icon::kRgb[3 * i + 2]};
    const Rgb& got = icon_seen.colours[static_cast<size_t>(i)];
    if (got == art) continue;
    if (wrong++ == 0)
      first = "pixel (" + std::to_string(i % game::icon::kSize) + ", " + std::to_string(i / game::icon::kSize) +
              "): " + std::to_string(got.r) + "," + std::to_string(got.g) + "," + std::to_string(got.b) +
              " for " + std::to_string(art.r) + "," + std::to_string(art.g) + "," + std::to_string(art.b);
  }
  EXPECT_EQ(wrong, 0) << "pixels of another colour than the art's; the first at " << first;
  EXPECT_EQ(icon_seen.mask, std::vector<Uint8>(game::icon::kMask, game::icon::kMask + sizeof game::icon::kMask));
#endif
}

}  // namespace
