// The desktop pad layer: gamepads as the handheld's buttons (what each
// layout's buttons, hats and sticks hold, one pad or two, unplugging), and
// its polling (floods, turns, taps, empty queues, events it leaves alone).
// The handheld build's layer has its tests in handheld/.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Pad.h"
#include "PadButtons.h"
#include "PadDesktop.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using test_events::joy_axis;
using test_events::joy_hat;

SDL_Event down(Uint8 number) { return test_events::joy_button(SDL_JOYBUTTONDOWN, number); }
SDL_Event up(Uint8 number) { return test_events::joy_button(SDL_JOYBUTTONUP, number); }


// A mouse motion whose bytes, read as a key event, name SDLK_w.
SDL_Event mouse_motion_like_w() {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.x = 17;
  e.motion.y = 9;
  e.motion.xrel = SDLK_w;
  return e;
}

// "down 4", "up 15", or the type of an event that is no button. A button
// event that is not what the handheld's pad sends (joystick 0, the state
// byte of its type) says so.
std::string describe(const SDL_Event& e) {
  if (e.type != SDL_JOYBUTTONDOWN && e.type != SDL_JOYBUTTONUP) return "type " + std::to_string(e.type);
  const bool down = e.type == SDL_JOYBUTTONDOWN;
  std::string text = (down ? "down " : "up ") + std::to_string(e.jbutton.button);
  if (e.jbutton.type != e.type) text += " (inner type " + std::to_string(e.jbutton.type) + ")";
  if (e.jbutton.which != 0) text += " (joystick " + std::to_string(e.jbutton.which) + ")";
  if (e.jbutton.state != (down ? SDL_PRESSED : SDL_RELEASED))
    text += " (state " + std::to_string(e.jbutton.state) + ")";
  return text;
}

// Everything the layer hands on until it has nothing more, one poll each.
std::vector<std::string> poll_all() {
  std::vector<std::string> out;
  SDL_Event e;
  for (int i = 0; i < 40 && pad::poll_event(&e); ++i) out.push_back(describe(e));
  return out;
}

using Events = std::vector<std::string>;

using pad::desktop::Layout;
using pad::desktop::PadState;
namespace d = pad::desktop;

constexpr Uint32 bit(Uint8 button) { return Uint32{1} << button; }

PadState buttons(std::initializer_list<Uint8> raw) {
  PadState s;
  for (Uint8 b : raw) s.buttons |= bit(b);
  return s;
}
PadState axis(int number, int value) {
  PadState s;
  s.axes[number] = static_cast<Sint16>(value);
  return s;
}
PadState hat(Uint8 value) {
  PadState s;
  s.hat = value;
  return s;
}

// `e`, a button event, from joystick `which`.
SDL_Event button_of(Uint8 which, SDL_Event e) {
  e.jbutton.which = which;
  return e;
}
// `e`, a hat event, of hat `number`.
SDL_Event hat_of(Uint8 number, SDL_Event e) {
  e.jhat.hat = number;
  return e;
}

PadState unplugged(PadState s) {
  s.present = false;
  return s;
}

// Stands in for SDL's joysticks: the test sets each pad's state.
class FakePads : public d::PadSource {
 public:
  FakePads(int count, Layout layout) : pads(static_cast<size_t>(count)), layout_(layout) {}
  int count() override { return static_cast<int>(pads.size()); }
  Layout layout() override { return layout_; }
  PadState read(int index) override { return pads[static_cast<size_t>(index)]; }
  std::vector<PadState> pads;

 private:
  Layout layout_;
};

}  // namespace

// What one pad's inputs hold, by layout, pad number and number of pads.
TEST(DesktopPads, HeldButtonsTable) {
  const Layout C = Layout::kController, R = Layout::kRaw;
  const int dz = d::kStickDeadZone;
  const Uint32 none = 0, up = bit(pad::kStickUp), dn = bit(pad::kStickDown), x = bit(pad::kX),
               y = bit(pad::kY), start = bit(pad::kStart);
  const struct {
    const char* name;
    PadState state;
    int index, count;
    Layout layout;
    Uint32 held;
  } cases[] = {
      {"at rest", PadState{}, 0, 2, C, none},
      {"D-pad up, pad 0", buttons({d::kButtonDpadUp}), 0, 2, C, up},
      {"D-pad down, pad 0", buttons({d::kButtonDpadDown}), 0, 1, C, dn},
      {"D-pad up, pad 1", buttons({d::kButtonDpadUp}), 1, 2, C, x},
      {"D-pad down, pad 1", buttons({d::kButtonDpadDown}), 1, 2, C, y},
      {"hat up, pad 0", hat(SDL_HAT_UP), 0, 2, R, up},
      {"hat down-left, pad 0", hat(SDL_HAT_LEFTDOWN), 0, 1, R, dn},
      {"hat up-right, pad 1", hat(SDL_HAT_RIGHTUP), 1, 2, R, x},
      {"hat down, pad 1", hat(SDL_HAT_DOWN), 1, 2, R, y},
      {"hat sideways", hat(SDL_HAT_LEFT), 0, 2, R, none},
      {"stick at the dead zone's top edge", axis(d::kAxisLeftY, -dz), 0, 2, C, none},
      {"stick just past it", axis(d::kAxisLeftY, -dz - 1), 0, 2, C, up},
      {"stick at the bottom edge", axis(d::kAxisLeftY, dz), 0, 2, C, none},
      {"stick just below it", axis(d::kAxisLeftY, dz + 1), 0, 2, R, dn},
      {"stick fully up, pad 1", axis(d::kAxisLeftY, -32768), 1, 2, R, x},
      {"stick fully down, pad 1", axis(d::kAxisLeftY, 32767), 1, 2, C, y},
      {"stick resting off centre", axis(d::kAxisLeftY, 3000), 0, 1, C, none},
      {"horizontal stick", axis(0, -32768), 0, 1, C, none},
      // A single pad is shared: Y/A and the right stick play the right bat.
      {"one pad: Y", buttons({d::kButtonY}), 0, 1, C, x},
      {"one pad: A", buttons({d::kButtonA}), 0, 1, C, y},
      {"one pad: right stick up", axis(d::kAxisRightY, -dz - 1), 0, 1, C, x},
      {"one pad: right stick down", axis(d::kAxisRightY, dz + 1), 0, 1, C, y},
      {"one pad: right stick in the dead zone", axis(d::kAxisRightY, dz), 0, 1, C, none},
      {"one pad: both bats", buttons({d::kButtonDpadUp, d::kButtonA}), 0, 1, C, up | y},
      {"two pads: pad 0's Y and A", buttons({d::kButtonY, d::kButtonA}), 0, 2, C, none},
      {"two pads: pad 0's right stick", axis(d::kAxisRightY, 32767), 0, 2, C, none},
      {"two pads: pad 1's Y and A", buttons({d::kButtonY, d::kButtonA}), 1, 2, C, none},
      // Start on any pad; every other button does nothing.
      {"Start, one pad", buttons({d::kButtonStart}), 0, 1, C, start},
      {"Start, pad 0 of 2", buttons({d::kButtonStart}), 0, 2, C, start},
      {"Start, pad 1 of 2", buttons({d::kButtonStart}), 1, 2, C, start},
      {"Guide, Back, B, X, shoulders",
       buttons({d::kButtonGuide, d::kButtonBack, d::kButtonB, d::kButtonX, 7, 8, 9, 10, 13, 14, 31}), 0,
       1, C, none},
      // Raw numbers are the pad's own: no button means anything, not even
      // the handheld's Start (8) or stick (0, 4).
      {"raw: every button", buttons({0, 1, 4, 5, 6, 8, 11, 12, 14, 15, 31}), 0, 1, R, none},
      {"raw: right stick, one pad", axis(d::kAxisRightY, 32767), 0, 1, R, none},
      {"unplugged", unplugged(buttons({d::kButtonStart, d::kButtonDpadUp})), 0, 2, C, none},
      {"unplugged stick", unplugged(axis(d::kAxisLeftY, 32767)), 1, 2, R, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d::held_buttons(c.state, c.index, c.count, c.layout), c.held);
  }
}

// The layer's polls with stand-in pads, on a headless display for the queue.
class PadLayerPolls : public ::testing::Test {
 protected:
  void SetUp() override { pad::open(); }
  void TearDown() override { d::set_source(nullptr); }
  void use(FakePads& pads) { d::set_source(&pads); }
  static bool push(SDL_Event e) { return SDL_PushEvent(&e) == 0; }
  Display display_{32};
};

TEST_F(PadLayerPolls, PadChangesBecomeTheHandheldsButtonsOnePerPoll) {
  FakePads two(2, Layout::kController);
  use(two);
  EXPECT_EQ(poll_all(), Events{});
  two.pads[0] = axis(d::kAxisLeftY, 20000);
  two.pads[1] = buttons({d::kButtonDpadUp, d::kButtonStart});
  EXPECT_EQ(poll_all(), (Events{"down 4", "down 8", "down 14"}));
  // Both held the same way: nothing new. Then the stick crosses to up in
  // one poll: its release comes before the new press.
  two.pads[0].buttons = bit(d::kButtonDpadDown);
  EXPECT_EQ(poll_all(), Events{});
  two.pads[0] = axis(d::kAxisLeftY, -20000);
  EXPECT_EQ(poll_all(), (Events{"up 4", "down 0"}));
  two.pads[0] = PadState{};
  two.pads[1] = PadState{};
  EXPECT_EQ(poll_all(), (Events{"up 0", "up 8", "up 14"}));
}

TEST_F(PadLayerPolls, StartOnEitherPadHoldsStartUntilBothLetGo) {
  FakePads two(2, Layout::kController);
  use(two);
  two.pads[0] = buttons({d::kButtonStart});
  two.pads[1] = buttons({d::kButtonStart, d::kButtonGuide});
  EXPECT_EQ(poll_all(), Events{"down 8"});
  two.pads[0] = PadState{};
  EXPECT_EQ(poll_all(), Events{});
  two.pads[1] = PadState{};
  EXPECT_EQ(poll_all(), Events{"up 8"});
}

// The pads' own events never reach the control table: a desktop pad's raw
// button 8 (often Guide) is no Start, and its axis events are used up.
TEST_F(PadLayerPolls, PadEventsAreUsedUpNotHandedOn) {
  FakePads one(1, Layout::kRaw);
  use(one);
  ASSERT_TRUE(push(down(pad::kStart)));
  ASSERT_TRUE(push(joy_axis(0, 1, 30000)));
  ASSERT_TRUE(push(up(pad::kStart)));
  EXPECT_EQ(poll_all(), Events{});
}

// A press let go before the pads are read (a quick tap inside one pass, or
// during the pause after a point) still counts: its queued events tell what
// the state no longer shows. A press still held is told once, and a
// stick's flick is left to the stick's state.
TEST_F(PadLayerPolls, APressOverBeforeThePadsAreReadStillCounts) {
  FakePads two(2, Layout::kController);
  use(two);
  ASSERT_TRUE(push(down(d::kButtonStart)));
  ASSERT_TRUE(push(up(d::kButtonStart)));
  ASSERT_TRUE(push(joy_hat(1, SDL_HAT_UP)));
  ASSERT_TRUE(push(joy_hat(1, SDL_HAT_CENTERED)));
  ASSERT_TRUE(push(down(d::kButtonGuide)));
  ASSERT_TRUE(push(joy_axis(0, d::kAxisLeftY, 30000)));
  EXPECT_EQ(poll_all(), (Events{"down 8", "up 8", "down 14", "up 14"}));
  // Held by the time the pads are read: one press, released with the pad.
  two.pads[0] = buttons({d::kButtonDpadDown});
  ASSERT_TRUE(push(down(d::kButtonDpadDown)));
  EXPECT_EQ(poll_all(), Events{"down 4"});
  two.pads[0] = PadState{};
  EXPECT_EQ(poll_all(), Events{"up 4"});
  // A raw pad's buttons stand for nothing, tapped or held.
  FakePads raw(1, Layout::kRaw);
  use(raw);
  ASSERT_TRUE(push(down(8)));
  EXPECT_EQ(poll_all(), Events{});
}

TEST_F(PadLayerPolls, AnUnpluggedPadReleasesWhatItHeld) {
  FakePads two(2, Layout::kController);
  use(two);
  two.pads[0] = buttons({d::kButtonDpadDown});
  two.pads[1] = axis(d::kAxisLeftY, -30000);
  EXPECT_EQ(poll_all(), (Events{"down 4", "down 14"}));
  two.pads[1].present = false;  // as classic SDL still reports it: state unchanged
  EXPECT_EQ(poll_all(), Events{"up 14"});
  two.pads[0] = PadState{};  // as sdl12-compat reports it: all released
  EXPECT_EQ(poll_all(), Events{"up 4"});
}

// Pad changes and queued events take turns: a key never waits behind more
// than one pad change, and a pad change behind more than one event.
TEST_F(PadLayerPolls, PadChangesAndQueuedEventsTakeTurns) {
  FakePads one(1, Layout::kController);
  use(one);
  ASSERT_TRUE(push(test_events::key(SDL_KEYDOWN, SDLK_UP)));
  ASSERT_TRUE(push(test_events::key(SDL_KEYUP, SDLK_UP)));
  one.pads[0] = buttons({d::kButtonDpadUp, d::kButtonA, d::kButtonStart});
  EXPECT_EQ(poll_all(), (Events{"down 0", "down 14", "down 8", "up 14", "down 15"}));
}

// An axis flood faster than the passes: every pass SDL's queue gets far
// more axis events than the one event a pass takes. A key pressed and
// released in it is handed on in the pass it arrives, and its release is
// neither lost nor late.
TEST_F(PadLayerPolls, AnAxisFloodDelaysNoKeyAndLosesNoRelease) {
  FakePads one(1, Layout::kController);
  use(one);
  Events handed;
  for (int pass = 0; pass < 30; ++pass) {
    for (int i = 0; i < 40; ++i) push(joy_axis(0, 0, static_cast<Sint16>(i % 2 ? 900 : -900)));
    if (pass == 10) {
      ASSERT_TRUE(push(test_events::key(SDL_KEYDOWN, SDLK_s))) << "the press was lost";
    }
    if (pass == 20) {
      ASSERT_TRUE(push(test_events::key(SDL_KEYUP, SDLK_s))) << "the release was lost";
    }
    SDL_Event e;
    if (pad::poll_event(&e)) handed.push_back(std::to_string(pass) + ": " + describe(e));
  }
  EXPECT_EQ(handed, (Events{"10: down 4", "20: up 4"}));
}

// No event, no action: with nothing queued and nothing changed, a poll
// hands on nothing, with pads or without.
TEST_F(PadLayerPolls, AnEmptyPassHandsOnNothing) {
  FakePads none(0, Layout::kRaw), two(2, Layout::kController);
  for (FakePads* pads : {&none, &two}) {
    use(*pads);
    SDL_Event e = down(pad::kStart);
    EXPECT_FALSE(pad::poll_event(&e)) << pads->count() << " pads";
  }
  two.pads[0] = buttons({d::kButtonDpadUp});
  EXPECT_EQ(poll_all(), Events{"down 0"});
  SDL_Event e;
  EXPECT_FALSE(pad::poll_event(&e)) << "a held pad is no new event";
}

// Events the layer does not translate pass through unchanged, byte for byte.
TEST_F(PadLayerPolls, UntranslatedEventsPassUnchanged) {
  FakePads one(1, Layout::kController);
  const SDL_Event originals[] = {mouse_motion_like_w(), test_events::key(SDL_KEYDOWN, SDLK_a)};
  for (int with_pads = 0; with_pads < 2; ++with_pads) {
    d::set_source(with_pads ? &one : nullptr);
    for (const SDL_Event& original : originals) {
      SCOPED_TRACE(testing::Message() << describe(original) << (with_pads ? " with a pad" : ""));
      SDL_Event e = original;
      EXPECT_FALSE(pad::translate(&e));
      EXPECT_EQ(std::memcmp(&e, &original, sizeof e), 0);
      ASSERT_TRUE(push(original));
      ASSERT_TRUE(pad::poll_event(&e));
      EXPECT_EQ(std::memcmp(&e, &original, sizeof e), 0);
    }
  }
}

// Classic SDL 1.2 reads an old-style Linux joystick from a raw-mode pty's
// slave. Through SDL itself: the stick moves the left bat, and closing the
// master (the pad unplugged: SDL's reads fail and it keeps the last state)
// releases it. sdl12-compat cannot read such a pad; the window tests cover it.
TEST(DesktopPadsOnSdl, AClassicPadReadFromItsDeviceAndUnplugged) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_path = ptsname(master);
  const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  setenv("SDL_JOYSTICK_DEVICE", slave_path.c_str(), 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0);
  unsetenv("SDL_JOYSTICK_DEVICE");
  if (SDL_NumJoysticks() < 1) {
    SDL_Quit();
    close(slave);
    close(master);
    GTEST_SKIP() << "this SDL reads no pty as a joystick";
  }
  ASSERT_TRUE(SDL_SetVideoMode(320, 240, 32, 0));
  pad::open();
  // Writes one axis event and waits (no timer: poll wakes when it is
  // there) until the slave side can read it, as SDL then does.
  auto write_axis = [master, slave](Uint8 number, Sint16 value) {
    const js_event e = {0, value, JS_EVENT_AXIS, number};
    pollfd readable = {slave, POLLIN, 0};
    return write(master, &e, sizeof e) == static_cast<ssize_t>(sizeof e) &&
           poll(&readable, 1, 10000) == 1;
  };
  ASSERT_TRUE(write_axis(1, 3000));
  EXPECT_EQ(poll_all(), Events{}) << "inside the dead zone";
  ASSERT_TRUE(write_axis(1, 30000));
  EXPECT_EQ(poll_all(), Events{"down 4"});
  close(master);
  EXPECT_EQ(poll_all(), Events{"up 4"});
  SDL_Quit();
  close(slave);
  EXPECT_EQ(poll_all(), Events{}) << "SDL is down: no pads are read";
}

// The layout comes from the runtime and sdl12-compat's own variable for its
// controller mode: a number other than 0, or the word "true".
TEST(DesktopPads, LayoutTable) {
  const Layout C = Layout::kController, R = Layout::kRaw;
  const struct {
    bool compat;
    const char* variable;
    Layout layout;
  } cases[] = {
      {true, "1", C},      {true, "true", C},   {true, "2", C},     {true, "0", R},
      {true, nullptr, R},  {true, "", R},       {true, "false", R}, {true, "yes", R},
      {true, "TRUE", R},   {false, "1", R},     {false, "true", R}, {false, nullptr, R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.compat ? "sdl12-compat, " : "classic, ")
                                    << (c.variable ? c.variable : "unset"));
    EXPECT_EQ(d::layout_for(c.compat, c.variable), c.layout);
  }
}

// Each edge of the dead zone on each stick, in every direction, on both
// layouts and for each pad's place: a stick counts only past the zone.
TEST(DesktopPads, DeadZoneEdgesTable) {
  const int dz = d::kStickDeadZone;
  enum Dir { kNone, kUp, kDown };
  const struct {
    int value;
    Dir dir;
  } values[] = {{-32768, kUp}, {-dz - 1, kUp}, {-dz, kNone}, {-1, kNone}, {0, kNone},
                {1, kNone},    {dz, kNone},    {dz + 1, kDown}, {32767, kDown}};
  const struct {
    const char* name;
    int axis, index, count;
    Layout layout;
    Uint8 up, down;  // the handheld buttons the stick stands for; 0xFF: none
  } sticks[] = {
      {"left stick, one pad", d::kAxisLeftY, 0, 1, Layout::kController, pad::kStickUp, pad::kStickDown},
      {"left stick, raw, one pad", d::kAxisLeftY, 0, 1, Layout::kRaw, pad::kStickUp, pad::kStickDown},
      {"left stick, pad 0 of 2", d::kAxisLeftY, 0, 2, Layout::kController, pad::kStickUp, pad::kStickDown},
      {"left stick, raw, pad 0 of 2", d::kAxisLeftY, 0, 2, Layout::kRaw, pad::kStickUp, pad::kStickDown},
      {"left stick, pad 1 of 2", d::kAxisLeftY, 1, 2, Layout::kController, pad::kX, pad::kY},
      {"left stick, raw, pad 1 of 2", d::kAxisLeftY, 1, 2, Layout::kRaw, pad::kX, pad::kY},
      {"right stick, one pad", d::kAxisRightY, 0, 1, Layout::kController, pad::kX, pad::kY},
      {"right stick, raw, one pad", d::kAxisRightY, 0, 1, Layout::kRaw, 0xFF, 0xFF},
      {"right stick, pad 0 of 2", d::kAxisRightY, 0, 2, Layout::kController, 0xFF, 0xFF},
      {"right stick, pad 1 of 2", d::kAxisRightY, 1, 2, Layout::kController, 0xFF, 0xFF},
      {"horizontal left stick", 0, 0, 1, Layout::kController, 0xFF, 0xFF},
      {"horizontal right stick", 2, 0, 1, Layout::kController, 0xFF, 0xFF},
  };
  for (const auto& s : sticks) {
    for (const auto& v : values) {
      SCOPED_TRACE(testing::Message() << s.name << " at " << v.value);
      const Uint8 button = v.dir == kUp ? s.up : v.dir == kDown ? s.down : 0xFF;
      const Uint32 expected = button == 0xFF ? 0 : bit(button);
      EXPECT_EQ(d::held_buttons(axis(s.axis, v.value), s.index, s.count, s.layout), expected);
    }
  }
}

// A button or hat still held when the pads are read is a press held, not a
// tap: told down once, and up only when it is let go, on either layout.
TEST_F(PadLayerPolls, AHeldPressIsHeldNotATap) {
  const struct {
    const char* name;
    Layout layout;
    PadState held;
    SDL_Event press;
    const char* down;
  } cases[] = {
      {"controller: D-pad button", Layout::kController, buttons({d::kButtonDpadDown}), down(d::kButtonDpadDown),
       "down 4"},
      {"controller: Start", Layout::kController, buttons({d::kButtonStart}), down(d::kButtonStart), "down 8"},
      {"controller: hat", Layout::kController, hat(SDL_HAT_UP), joy_hat(0, SDL_HAT_UP), "down 0"},
      {"raw: hat", Layout::kRaw, hat(SDL_HAT_DOWN), joy_hat(0, SDL_HAT_DOWN), "down 4"},
      {"raw: hat on pad 1", Layout::kRaw, hat(SDL_HAT_UP), joy_hat(1, SDL_HAT_UP), "down 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePads two(2, c.layout);
    use(two);
    two.pads[c.press.jbutton.which] = c.held;
    ASSERT_TRUE(push(c.press));
    EXPECT_EQ(poll_all(), Events{c.down});
    for (int pass = 0; pass < 3; ++pass) {
      ASSERT_TRUE(push(c.press));  // as a pad may repeat a hat's position
      EXPECT_EQ(poll_all(), Events{}) << "still held, pass " << pass;
    }
    two.pads[c.press.jbutton.which] = PadState{};
    EXPECT_EQ(poll_all(), Events{"up" + std::string(c.down).substr(4)});
  }
}

// A press over between two reads is credited to the pad that made it: the
// joystick number in its event picks the pad, for buttons and hats alike.
TEST_F(PadLayerPolls, ATapIsCreditedToThePadThatMadeIt) {
  const struct {
    const char* name;
    Layout layout;
    SDL_Event press, release;
    Events handed;
  } cases[] = {
      {"pad 0's D-pad", Layout::kController, down(d::kButtonDpadUp), up(d::kButtonDpadUp), {"down 0", "up 0"}},
      {"pad 1's D-pad", Layout::kController, button_of(1, down(d::kButtonDpadUp)),
       button_of(1, up(d::kButtonDpadUp)), {"down 14", "up 14"}},
      {"pad 0's hat", Layout::kRaw, joy_hat(0, SDL_HAT_DOWN), joy_hat(0, SDL_HAT_CENTERED),
       {"down 4", "up 4"}},
      {"pad 1's hat", Layout::kRaw, joy_hat(1, SDL_HAT_DOWN), joy_hat(1, SDL_HAT_CENTERED),
       {"down 15", "up 15"}},
      {"pad 1's Start", Layout::kController, button_of(1, down(d::kButtonStart)),
       button_of(1, up(d::kButtonStart)), {"down 8", "up 8"}},
      {"a joystick that is no pad", Layout::kController, button_of(2, down(d::kButtonDpadUp)),
       button_of(2, up(d::kButtonDpadUp)), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePads two(2, c.layout);
    use(two);
    ASSERT_TRUE(push(c.press));
    ASSERT_TRUE(push(c.release));
    EXPECT_EQ(poll_all(), c.handed);
  }
}

// Drained pad events are told apart by their type: an axis, ball or hat
// event never counts as a button press whose number its bytes would give,
// nor a button event as a hat position, and a release is no press.
TEST_F(PadLayerPolls, DrainedEventsOfEachKindAreToldApart) {
  SDL_Event ball{};
  ball.type = ball.jball.type = SDL_JOYBALLMOTION;
  ball.jball.ball = d::kButtonStart;
  ball.jball.xrel = 5;
  const struct {
    const char* name;
    Layout layout;
    SDL_Event event;
    Events handed;
  } cases[] = {
      {"axis event whose axis number is the D-pad's up", Layout::kController,
       joy_axis(0, d::kButtonDpadUp, 30000), {}},
      {"axis event whose axis number is Start", Layout::kController, joy_axis(0, d::kButtonStart, -1), {}},
      {"ball event whose ball number is Start", Layout::kController, ball, {}},
      // A button's state byte (1, pressed) sits where a hat's position
      // would: read as a hat it would be up.
      {"button 0 pressed, raw", Layout::kRaw, down(0), {}},
      {"button 0 released, controller", Layout::kController, up(0), {}},
      {"D-pad released without a press", Layout::kController, up(d::kButtonDpadUp), {}},
      {"hat 1 up", Layout::kRaw, hat_of(1, joy_hat(0, SDL_HAT_UP)), {}},
      // Read as a button it would be button 0 (A): the right bat down.
      {"hat 0 up, controller", Layout::kController, joy_hat(0, SDL_HAT_UP), {"down 0", "up 0"}},
      {"button: D-pad down", Layout::kController, down(d::kButtonDpadDown), {"down 4", "up 4"}},
      {"button 32 and over are no button", Layout::kController, down(32 + d::kButtonDpadDown), {}},
      // The edge of a 32-bit button set: 31 is its last bit, 32 none (its
      // bit would be A's, the right bat down, if the shift wrapped).
      {"button 31: a bit of its own", Layout::kController, down(31), {}},
      {"button 32: no bit at all", Layout::kController, down(32), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePads one(1, c.layout);
    use(one);
    ASSERT_TRUE(push(c.event));
    EXPECT_EQ(poll_all(), c.handed);
  }
}
