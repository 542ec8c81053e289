// The desktop window layer: which keys it claims, which of them toggle
// fullscreen, the launcher's request to start fullscreen, and that toggling
// is only ever asked of sdl12-compat. Built into both builds' programs, so
// the handheld's pad layer is checked with it too. The toggle itself is counted through a link-time wrap of
// SDL_WM_ToggleFullScreen, so the checks hold on classic SDL too, where the
// dummy driver could not show a toggle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "Pad.h"
#include "PadButtons.h"
#include "Runtime.h"
#include "TestClock.h"
#include "Window.h"
#include "WorkingDirectory.h"

namespace {

int toggle_calls = 0;
SDL_Surface* toggled_surface = nullptr;

SDL_Event key(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE) {
  SDL_Event e = test_events::key(type, sym);
  e.key.keysym.mod = mod;
  return e;
}

}  // namespace

extern "C" int __real_SDL_WM_ToggleFullScreen(SDL_Surface* surface);
extern "C" int __wrap_SDL_WM_ToggleFullScreen(SDL_Surface* surface) {
  ++toggle_calls;
  toggled_surface = surface;
  return __real_SDL_WM_ToggleFullScreen(surface);
}

namespace {

struct KeyCase {
  const char* name;
  SDL_Event event;
  bool claimed;  // the game sees nothing for it
  bool toggles;  // asks for fullscreen (on sdl12-compat)
};

const KeyCase kKeyCases[] = {
    {"F11Down", key(SDL_KEYDOWN, SDLK_F11), true, true},
    {"F11Up", key(SDL_KEYUP, SDLK_F11), true, false},
    {"F11WithShiftDown", key(SDL_KEYDOWN, SDLK_F11, KMOD_LSHIFT), true, true},
    {"ReturnLeftAltDown", key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), true, true},
    {"ReturnRightAltDown", key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT), true, true},
    {"ReturnBothAltsDown", key(SDL_KEYDOWN, SDLK_RETURN, SDLMod(KMOD_LALT | KMOD_RALT)), true, true},
    {"ReturnAltWithNumLockDown", key(SDL_KEYDOWN, SDLK_RETURN, SDLMod(KMOD_LALT | KMOD_NUM)), true, true},
    {"ReturnAltUp", key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT), true, false},
    {"ReturnAloneDown", key(SDL_KEYDOWN, SDLK_RETURN), false, false},
    {"ReturnAloneUp", key(SDL_KEYUP, SDLK_RETURN), false, false},
    {"ReturnWithCtrlDown", key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL), false, false},
    {"ReturnWithNumLockDown", key(SDL_KEYDOWN, SDLK_RETURN, KMOD_NUM), false, false},
    {"KeypadEnterAltDown", key(SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_LALT), false, false},
    {"F10Down", key(SDL_KEYDOWN, SDLK_F10), false, false},
    {"F12Down", key(SDL_KEYDOWN, SDLK_F12), false, false},
    {"EscapeAltDown", key(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_LALT), false, false},
    {"WAltDown", key(SDL_KEYDOWN, SDLK_w, KMOD_LALT), false, false},
    {"AltAloneDown", key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), false, false},
    {"StartButtonDown", test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStart), false, false},
};

class WindowKeys : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override { toggle_calls = 0; }
};

// With a window open, on the runtime the test runs on.
TEST_P(WindowKeys, ClaimsAndTogglesOnlyTheFullscreenKeys) {
  Display display(32);
  ASSERT_TRUE(display.screen());
  const KeyCase& c = GetParam();
  EXPECT_EQ(window::handle_event(c.event), c.claimed);
  const bool expect_toggle = c.toggles && runtime::on_sdl12_compat();
  EXPECT_EQ(toggle_calls, expect_toggle ? 1 : 0);
  if (expect_toggle) {
    EXPECT_EQ(toggled_surface, display.screen());
    EXPECT_NE(display.screen()->flags & SDL_FULLSCREEN, 0u) << "sdl12-compat did not go fullscreen";
  } else {
    EXPECT_EQ(display.screen()->flags & SDL_FULLSCREEN, 0u);
  }
}

// Before a video mode is set the keys are still the window's, with nothing
// to toggle.
TEST_P(WindowKeys, ClaimsTheSameKeysWithoutAWindow) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  const KeyCase& c = GetParam();
  EXPECT_EQ(window::handle_event(c.event), c.claimed);
  EXPECT_EQ(toggle_calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Window, FullscreenIsOnlyAskedOfSdl12Compat) {
  const SDL_version* linked = SDL_Linked_Version();
  ASSERT_TRUE(linked);
  EXPECT_EQ(runtime::on_sdl12_compat(), linked->patch >= 50);
}

TEST(Window, SecondPressGivesTheWindowBack) {
  if (!runtime::on_sdl12_compat()) GTEST_SKIP() << "classic SDL: fullscreen is never asked for";
  Display display(32);
  ASSERT_TRUE(display.screen());
  toggle_calls = 0;
  const SDL_Event f11_down = key(SDL_KEYDOWN, SDLK_F11);
  const SDL_Event alt_return = key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  ASSERT_TRUE(window::handle_event(f11_down));
  EXPECT_NE(display.screen()->flags & SDL_FULLSCREEN, 0u);
  ASSERT_TRUE(window::handle_event(alt_return));
  EXPECT_EQ(display.screen()->flags & SDL_FULLSCREEN, 0u);
  EXPECT_EQ(toggle_calls, 2);
  // The game keeps drawing to the surface it was given.
  EXPECT_EQ(SDL_GetVideoSurface(), display.screen());
}

// Through the pad layer and the game: Alt+Enter changes nothing in play,
// and Return alone is still Start.
class WindowInGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(start_dir_.path().empty());
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    test_clock::set(10000);
    game_ = std::make_unique<game::Game>(32);
    ASSERT_TRUE(game_->start()) << game_->error();
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

  std::unique_ptr<game::Game> game_;
  SavedWorkingDirectory start_dir_;
};

TEST_F(WindowInGame, AltEnterDoesNotReachTheGameAsStart) {
  push(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT));
  push(key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT));
  push(key(SDL_KEYDOWN, SDLK_F11));
  push(key(SDL_KEYUP, SDLK_F11));
  for (int i = 0; i < 8; ++i) game_->pass();
  EXPECT_TRUE(game_->running());
  EXPECT_EQ(game_->screen(), SDL_GetVideoSurface());

  push(key(SDL_KEYDOWN, SDLK_RETURN));
  game_->pass();
  EXPECT_FALSE(game_->running());
}

TEST_F(WindowInGame, PadLayerHandsTheGameNothingForAWindowKey) {
  push(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT));
  push(key(SDL_KEYDOWN, SDLK_RETURN));
  SDL_Event event{};
  EXPECT_FALSE(pad::poll_event(&event));
  ASSERT_TRUE(pad::poll_event(&event));
  EXPECT_EQ(event.type, SDL_JOYBUTTONDOWN);
  EXPECT_EQ(event.jbutton.button, pad::kStart);
}

// The launcher's request to start fullscreen is applied by start-up, once
// the video mode is set, and only to the word "1"; the passes that follow
// toggle nothing, whatever their events.
struct StartRequestCase {
  const char* name;
  const char* value;  // of window::kFullscreenVariable; null: unset
  bool toggles;       // on sdl12-compat
};

class WindowStartRequest : public WindowInGame, public ::testing::WithParamInterface<StartRequestCase> {
 protected:
  void SetUp() override {
    toggle_calls = 0;
    const char* value = GetParam().value;
    if (value) {
      setenv(window::kFullscreenVariable, value, 1);
    } else {
      unsetenv(window::kFullscreenVariable);
    }
    WindowInGame::SetUp();
  }
  void TearDown() override { unsetenv(window::kFullscreenVariable); }
};

TEST_P(WindowStartRequest, IsAppliedAtStartUpAlone) {
  const StartRequestCase& c = GetParam();
  const bool expect_toggle = c.toggles && runtime::on_sdl12_compat();
  EXPECT_EQ(toggle_calls, expect_toggle ? 1 : 0) << "after start-up, before any pass";
  if (expect_toggle) {
    EXPECT_EQ(toggled_surface, game_->screen());
  }
  EXPECT_EQ((game_->screen()->flags & SDL_FULLSCREEN) != 0, expect_toggle);
  push(key(SDL_KEYDOWN, SDLK_w));
  push(key(SDL_KEYUP, SDLK_w));
  for (int i = 0; i < 6; ++i) game_->pass();
  EXPECT_EQ(toggle_calls, expect_toggle ? 1 : 0) << "a pass toggled";
  EXPECT_TRUE(game_->running());
}

const StartRequestCase kStartRequestCases[] = {
    {"One", "1", true},  {"Unset", nullptr, false}, {"Empty", "", false},
    {"Zero", "0", false}, {"Eleven", "11", false},  {"Yes", "yes", false},
};

INSTANTIATE_TEST_SUITE_P(Values, WindowStartRequest, ::testing::ValuesIn(kStartRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The request meets the display as it is: a window is toggled (on
// sdl12-compat), a display already fullscreen is left alone, and with no
// video mode set there is nothing to toggle.
TEST(WindowStartRequestDisplay, OnlyAWindowIsToggled) {
  const struct {
    const char* name;
    bool video_mode;  // a display surface is there
    bool fullscreen;  // and already fullscreen
    bool toggles;     // on sdl12-compat
  } cases[] = {
      {"a window", true, false, true},
      {"already fullscreen", true, true, false},
      {"no video mode", false, false, false},
  };
  setenv(window::kFullscreenVariable, "1", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Display> display;
    if (c.video_mode) {
      display = std::make_unique<Display>(32);
      ASSERT_TRUE(display->screen());
      // The dummy driver has no fullscreen of its own: the flag is what
      // the window layer reads.
      if (c.fullscreen) display->screen()->flags |= SDL_FULLSCREEN;
    }
    ASSERT_EQ(SDL_GetVideoSurface() != nullptr, c.video_mode);
    toggle_calls = 0;
    window::apply_start_request();
    EXPECT_EQ(toggle_calls, c.toggles && runtime::on_sdl12_compat() ? 1 : 0);
    if (display) display->screen()->flags &= ~static_cast<Uint32>(SDL_FULLSCREEN);
  }
  unsetenv(window::kFullscreenVariable);
}

// A game started a second time in the same process, after the first has
// shut SDL down, gets the request again.
TEST(WindowStart, EveryStartUpAppliesTheRequest) {
  if (!runtime::on_sdl12_compat()) GTEST_SKIP() << "classic SDL: fullscreen is never asked for";
  SavedWorkingDirectory start_dir;
  ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
  setenv(window::kFullscreenVariable, "1", 1);
  toggle_calls = 0;
  for (int run = 1; run <= 2; ++run) {
    game::Game game(32);
    ASSERT_TRUE(game.start()) << game.error();
    EXPECT_EQ(toggle_calls, run);
    EXPECT_NE(game.screen()->flags & SDL_FULLSCREEN, 0u);
    game.shutdown();
  }
  unsetenv(window::kFullscreenVariable);
}

}  // namespace
