// The person's input while the computer plays: a pad press let go before
// the pads are read still reaches the person's bat, never the computer's,
// and every event that is no button (a window exposed or restored, the
// mouse) passes the computer untouched, so the window is drawn again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "Pad.h"
#include "PadButtons.h"
#include "PadComputer.h"
#include "PadDesktop.h"
#include "TestClock.h"
#include "WorkingDirectory.h"

namespace {

namespace d = pad::desktop;
using pad::computer::Sides;
using Events = std::vector<std::string>;

// Stand-ins for SDL's joysticks, every one at rest.
class RestingPads : public d::PadSource {
 public:
  explicit RestingPads(int count) : count_(count) {}
  int count() override { return count_; }
  d::Layout layout() override { return d::Layout::kController; }
  d::PadState read(int) override { return d::PadState{}; }

 private:
  int count_;
};

std::string describe(const SDL_Event& e) {
  if (e.type == SDL_JOYBUTTONDOWN) return "down " + std::to_string(e.jbutton.button);
  if (e.type == SDL_JOYBUTTONUP) return "up " + std::to_string(e.jbutton.button);
  return "type " + std::to_string(e.type);
}

Events poll_all() {
  Events out;
  SDL_Event e;
  for (int i = 0; i < 40 && pad::poll_event(&e); ++i) out.push_back(describe(e));
  return out;
}

const char* side_name(Sides s) {
  return s == Sides::kLeft ? "computer on the left" : s == Sides::kRight ? "computer on the right" : "computer on both";
}

class PersonWhileComputerPlays : public ::testing::Test {
 protected:
  void SetUp() override {
    test_clock::set(1000);
    pad::open();
  }
  void TearDown() override {
    pad::computer::play(Sides::kNone, nullptr, 0);
    d::set_source(nullptr);
  }
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
  game::ShownPlaces nothing_shown_;  // the computer sees no ball, so holds nothing
  Display display_{32};
};

// A tap (pressed and let go before the pads are read, as any press during
// the pause after a point is) moves the person's bat for a pass, as a held
// press would: the D-pad and a shared pad's Y and A go to the person's side,
// Start stays Start, and with the computer on both sides only Start counts.
TEST_F(PersonWhileComputerPlays, ATapReachesThePersonsBat) {
  const struct {
    const char* tap;
    int pads;
    Uint8 which, button;
    Events left, right, both;  // handed on with the computer on that side
  } cases[] = {
      {"D-pad up", 1, 0, d::kButtonDpadUp, {"down 14", "up 14"}, {"down 0", "up 0"}, {}},
      {"D-pad down", 1, 0, d::kButtonDpadDown, {"down 15", "up 15"}, {"down 4", "up 4"}, {}},
      {"a shared pad's Y", 1, 0, d::kButtonY, {"down 14", "up 14"}, {"down 0", "up 0"}, {}},
      {"a shared pad's A", 1, 0, d::kButtonA, {"down 15", "up 15"}, {"down 4", "up 4"}, {}},
      {"Start", 1, 0, d::kButtonStart, {"down 8", "up 8"}, {"down 8", "up 8"}, {"down 8", "up 8"}},
      {"the first of two pads' D-pad up", 2, 0, d::kButtonDpadUp, {"down 14", "up 14"}, {"down 0", "up 0"}, {}},
      {"the second of two pads' D-pad down", 2, 1, d::kButtonDpadDown, {"down 15", "up 15"}, {"down 4", "up 4"},
       {}},
      {"Guide", 1, 0, d::kButtonGuide, {}, {}, {}},
  };
  for (const Sides sides : {Sides::kLeft, Sides::kRight, Sides::kBoth}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(side_name(sides)) + ", a tap of " + c.tap);
      RestingPads pads(c.pads);
      d::set_source(&pads);
      pad::computer::play(sides, &nothing_shown_, 3);
      SDL_Event e = test_events::joy_button(SDL_JOYBUTTONDOWN, c.button);
      e.jbutton.which = c.which;
      push(e);
      e = test_events::joy_button(SDL_JOYBUTTONUP, c.button);
      e.jbutton.which = c.which;
      push(e);
      EXPECT_EQ(poll_all(), sides == Sides::kLeft ? c.left : sides == Sides::kRight ? c.right : c.both);
    }
  }
}

// Events that are no handheld buttons pass through with every byte as it was.
TEST_F(PersonWhileComputerPlays, EventsThatAreNoHandheldButtonsPassUnchanged) {
  SDL_Event restore{}, iconify{}, focus{}, expose{}, resize{}, motion{}, click{}, user{};
  restore.type = iconify.type = focus.type = SDL_ACTIVEEVENT;
  restore.active = {SDL_ACTIVEEVENT, 1, SDL_APPACTIVE};
  iconify.active = {SDL_ACTIVEEVENT, 0, SDL_APPACTIVE};
  focus.active = {SDL_ACTIVEEVENT, 1, SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS};
  expose.type = SDL_VIDEOEXPOSE;
  resize.type = SDL_VIDEORESIZE;
  resize.resize.w = 640;
  resize.resize.h = 480;
  motion.type = SDL_MOUSEMOTION;
  motion.motion = {SDL_MOUSEMOTION, 0, SDL_BUTTON(1), 4, 15, 0, 14};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button = {SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 8, 14};
  user.type = SDL_USEREVENT;
  user.user.code = 14;
  // A press no handheld button stands for (none is numbered past 31), as
  // another part of the process may queue with no pad open.
  const SDL_Event button32 = test_events::joy_button(SDL_JOYBUTTONDOWN, 32);
  const struct {
    const char* name;
    SDL_Event event;
  } events[] = {{"a restore from an icon", restore}, {"going to an icon", iconify},
                {"focus", focus},                   {"an exposure", expose},
                {"a resize", resize},               {"a mouse motion", motion},
                {"a mouse click", click},           {"a user event", user},
                {"button 32 pressed", button32}};
  for (const Sides sides : {Sides::kLeft, Sides::kRight, Sides::kBoth}) {
    for (const auto& c : events) {
      SCOPED_TRACE(std::string(side_name(sides)) + ", " + c.name);
      pad::computer::play(sides, &nothing_shown_, 3);
      push(c.event);
      SDL_Event got;
      ASSERT_TRUE(pad::poll_event(&got)) << "dropped";
      EXPECT_EQ(got.type, c.event.type);
      EXPECT_EQ(std::memcmp(&got, &c.event, sizeof got), 0) << "changed";
      EXPECT_EQ(poll_all(), Events{});
    }
  }
}

// A game the computer plays, at every depth: a window exposed or restored
// from an icon is drawn whole again (its picture scribbled over first),
// whichever side the computer has; a mouse motion draws nothing.
class ComputerWindow : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    test_clock::set(10000);
  }
  void TearDown() override { pad::computer::play(Sides::kNone, nullptr, 0); }
  SavedWorkingDirectory start_dir_;
};

INSTANTIATE_TEST_SUITE_P(Depths, ComputerWindow, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "bpp";
                         });

TEST_P(ComputerWindow, AnExposedOrRestoredWindowIsDrawnAgain) {
  SDL_Event restore{}, expose{}, motion{};
  restore.type = SDL_ACTIVEEVENT;
  restore.active = {SDL_ACTIVEEVENT, 1, SDL_APPACTIVE};
  expose.type = SDL_VIDEOEXPOSE;
  motion.type = SDL_MOUSEMOTION;
  const struct {
    const char* name;
    SDL_Event event;
    bool drawn_again;
  } events[] = {{"an exposure", expose, true}, {"a restore", restore, true}, {"a mouse motion", motion, false}};
  game::ShownPlaces nothing_shown;  // so that the computer holds nothing: the bats stay
  for (const Sides sides : {Sides::kLeft, Sides::kRight, Sides::kBoth}) {
    for (const auto& c : events) {
      SCOPED_TRACE(std::string(side_name(sides)) + ", " + c.name);
      game::Game g(GetParam());
      ASSERT_TRUE(g.start()) << g.error();
      pad::computer::play(sides, &nothing_shown, 7);
      for (int i = 0; i < 20; ++i) g.pass();
      g.ball()->set_auto_move(0);
      g.pass();
      SDL_Surface* screen = g.screen();
      const std::vector<Uint32> still = all_pixels(screen);
      SDL_Rect scribble = {0, 0, 320, 240};
      SDL_FillRect(screen, &scribble, SDL_MapRGB(screen->format, 255, 0, 255));
      const std::vector<Uint32> scribbled = all_pixels(screen);
      SDL_Event e = c.event;
      ASSERT_EQ(SDL_PushEvent(&e), 0);
      g.pass();
      if (c.drawn_again) {
        EXPECT_TRUE(all_pixels(screen) == still) << "not drawn again";
      } else {
        EXPECT_TRUE(all_pixels(screen) == scribbled) << "drawn although nothing changed";
      }
      pad::computer::play(Sides::kNone, nullptr, 0);
      g.shutdown();
    }
  }
}

}  // namespace
