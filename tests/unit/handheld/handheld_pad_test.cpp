// The handheld build's pad layer: joystick 0 is the handheld's pad, its
// events reach the control table as they come, and start-up opens it. The
// joystick opens are counted through a link-time wrap of SDL_JoystickOpen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "Pad.h"
#include "PadButtons.h"
#include "PadRemote.h"
#include "TestClock.h"
#include "WorkingDirectory.h"

namespace {
std::vector<int> opened;  // the device index of every SDL_JoystickOpen call
}  // namespace

extern "C" SDL_Joystick* __real_SDL_JoystickOpen(int device_index);
extern "C" SDL_Joystick* __wrap_SDL_JoystickOpen(int device_index) {
  opened.push_back(device_index);
  return __real_SDL_JoystickOpen(device_index);
}

// Joystick 0 is the handheld's pad: its events reach the control table as
// they come, in queue order, whatever their numbers; a hat or another
// joystick's events too, for the control table to ignore.
TEST(HandheldPad, RawJoystickEventsPassUnchanged) {
  Display display(32);
  pad::open();
  SDL_Event mouse{};
  mouse.type = SDL_MOUSEMOTION;
  mouse.motion.type = SDL_MOUSEMOTION;
  mouse.motion.xrel = SDLK_w;  // read as a key event, W
  SDL_Event other_pad = test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStart);
  other_pad.jbutton.which = 1;
  const SDL_Event events[] = {test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStickDown),
                              test_events::joy_button(SDL_JOYBUTTONUP, pad::kStickDown),
                              test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStart),
                              test_events::joy_button(SDL_JOYBUTTONDOWN, 3),
                              test_events::joy_button(SDL_JOYBUTTONUP, 31),
                              other_pad,
                              test_events::joy_axis(0, 1, 30000),
                              test_events::joy_hat(0, SDL_HAT_UP),
                              mouse};
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 0);
  for (const SDL_Event& original : events) {
    SCOPED_TRACE(testing::Message() << "event type " << int(original.type));
    SDL_Event e;
    ASSERT_TRUE(pad::poll_event(&e));
    EXPECT_EQ(std::memcmp(&e, &original, sizeof e), 0);
  }
  SDL_Event e;
  EXPECT_FALSE(pad::poll_event(&e)) << "an empty queue hands on nothing";
}

// Start-up opens joystick 0, and only it, before the video mode; a game
// started again after shutdown opens it again.
TEST(HandheldPad, StartUpOpensJoystickZero) {
  SavedWorkingDirectory start_dir;
  ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
  test_clock::set(10000);
  opened.clear();
  for (int run = 1; run <= 2; ++run) {
    game::Game game(32);
    ASSERT_TRUE(game.start()) << game.error();
    EXPECT_EQ(opened, std::vector<int>(static_cast<size_t>(run), 0));
    game.shutdown();
  }
  opened.clear();
  pad::open();
  EXPECT_EQ(opened, std::vector<int>{0}) << "pad::open alone";
}

// The handheld plays no online game: no remote player plays, its buttons
// reach nothing, and the person's X and Y are the right bat's as ever.
TEST(HandheldPad, HasNoRemotePlayer) {
  Display display(32);
  pad::open();
  setenv(pad::remote::kSideVariable, "right", 1);
  pad::remote::watch();
  unsetenv(pad::remote::kSideVariable);
  pad::remote::play(true);
  EXPECT_FALSE(pad::remote::playing());
  pad::remote::set_buttons(1u << pad::kX | 1u << pad::kStart);
  SDL_Event e;
  EXPECT_FALSE(pad::poll_event(&e)) << "the remote buttons made an event";
  const SDL_Event x = test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kX);
  SDL_Event pushed = x;
  ASSERT_EQ(SDL_PushEvent(&pushed), 0);
  ASSERT_TRUE(pad::poll_event(&e));
  EXPECT_EQ(std::memcmp(&e, &x, sizeof e), 0);
}
