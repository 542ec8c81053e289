// The remote player, an online game's guest, as the desktop pad layer's
// source: what it takes of the buttons it is given, the events it makes,
// the person's right-bat buttons dropped while it plays, and whole games in
// which it and the person play the two bats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "Pad.h"
#include "PadButtons.h"
#include "PadDesktop.h"
#include "PadRemote.h"
#include "TestClock.h"
#include "WorkingDirectory.h"

namespace {

constexpr std::uint32_t bit(Uint8 button) { return std::uint32_t{1} << button; }

using Events = std::vector<std::string>;

// One poll: "" when nothing was handed on, else "down 14", "up 4", or
// "type N" for an event that is no button.
std::string poll() {
  SDL_Event e;
  if (!pad::poll_event(&e)) return "";
  if (e.type != SDL_JOYBUTTONDOWN && e.type != SDL_JOYBUTTONUP) return "type " + std::to_string(e.type);
  return (e.type == SDL_JOYBUTTONDOWN ? "down " : "up ") + std::to_string(e.jbutton.button);
}
Events poll_all() {
  Events out;
  for (std::string got; out.size() < 40 && !(got = poll()).empty();) out.push_back(got);
  return out;
}
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

// Stands in for SDL's joysticks: two pads in the controller layout.
class TwoPads : public pad::desktop::PadSource {
 public:
  int count() override { return 2; }
  pad::desktop::Layout layout() override { return pad::desktop::Layout::kController; }
  pad::desktop::PadState read(int index) override { return pads[index]; }
  pad::desktop::PadState pads[2];
};

class RemotePolls : public ::testing::Test {
 protected:
  void SetUp() override {
    pad::open();
    pad::remote::play(true);
  }
  void TearDown() override {
    pad::remote::play(false);
    pad::desktop::set_source(nullptr);
  }
  Display display_{32};
};

}  // namespace

TEST(PadRemote, SideTable) {
  const struct {
    const char* value;
    bool known, plays;
  } cases[] = {
      {nullptr, true, false}, {"", true, false},       {"right", true, true},  {"left", false, false},
      {"RIGHT", false, false}, {"right ", false, false}, {"both", false, false}, {"1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    bool plays = !c.plays;
    EXPECT_EQ(pad::remote::side_from(c.value, &plays), c.known);
    EXPECT_EQ(plays, c.plays);
  }
  for (const char* value : {"right", "left"}) {
    setenv(pad::remote::kSideVariable, value, 1);
    pad::remote::watch();
    EXPECT_EQ(pad::remote::playing(), std::string(value) == "right") << value;
  }
  unsetenv(pad::remote::kSideVariable);
  pad::remote::watch();
  EXPECT_FALSE(pad::remote::playing());
}

// Of the buttons given, X, Y and Start are held; every other bit is
// ignored; with no remote player nothing is.
TEST(PadRemote, TakesOnlyXYAndStart) {
  const std::uint32_t xys = bit(pad::kX) | bit(pad::kY) | bit(pad::kStart);
  const struct {
    std::uint32_t given, held;
  } cases[] = {
      {0, 0},
      {bit(pad::kX), bit(pad::kX)},
      {bit(pad::kY) | bit(pad::kStart), bit(pad::kY) | bit(pad::kStart)},
      {0xFFFFFFFFu, xys},
      {bit(pad::kStickUp) | bit(pad::kStickDown) | bit(pad::kL) | bit(pad::kR) | bit(3) | bit(31), 0},
      {bit(pad::kL) | bit(pad::kX), bit(pad::kX)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "given " << c.given);
    pad::remote::play(true);
    pad::remote::set_buttons(c.given);
    EXPECT_EQ(pad::remote::held_buttons(), c.held);
    EXPECT_EQ(pad::remote::take_pressed(), c.held);
    EXPECT_EQ(pad::remote::take_pressed(), 0u) << "taken once";
    pad::remote::play(false);
    pad::remote::set_buttons(c.given);
    EXPECT_EQ(pad::remote::held_buttons(), 0u) << "no remote player, nothing held";
  }
}

// Its changes are a player's: joystick 0's presses and releases, one a
// poll, taking turns with the person's queued keys; a press let go before
// the poll (two messages between passes) still counts; buttons set to 0
// are released at the next poll.
TEST_F(RemotePolls, ItsButtonsBecomeEdgesOneAPoll) {
  pad::remote::set_buttons(bit(pad::kX) | bit(pad::kStart) | bit(pad::kStickDown));
  EXPECT_EQ(poll_all(), (Events{"down 8", "down 14"}));
  pad::remote::set_buttons(bit(pad::kY));
  EXPECT_EQ(poll_all(), (Events{"up 8", "up 14", "down 15"}));
  pad::remote::set_buttons(0);
  EXPECT_EQ(poll(), "up 15") << "let go at once";
  EXPECT_EQ(poll(), "");
  // A tap between two polls.
  pad::remote::set_buttons(bit(pad::kX));
  pad::remote::set_buttons(0);
  EXPECT_EQ(poll_all(), (Events{"down 14", "up 14"}));
  // Turns with the person's keys.
  push(test_events::key(SDL_KEYDOWN, SDLK_w));
  push(test_events::key(SDL_KEYUP, SDLK_w));
  pad::remote::set_buttons(bit(pad::kX) | bit(pad::kY));
  EXPECT_EQ(poll_all(), (Events{"down 14", "down 0", "down 15", "up 0"}));
}

// While it plays, the person's right-bat keys and pad buttons do nothing;
// the left bat's and Start are the person's as ever.
TEST_F(RemotePolls, ThePersonsRightBatButtonsDoNothing) {
  const struct {
    SDL_Event in;
    const char* out;
  } keys[] = {
      {test_events::key(SDL_KEYDOWN, SDLK_UP), ""},       {test_events::key(SDL_KEYUP, SDLK_UP), ""},
      {test_events::key(SDL_KEYDOWN, SDLK_DOWN), ""},     {test_events::key(SDL_KEYDOWN, SDLK_PAGEUP), ""},
      {test_events::key(SDL_KEYUP, SDLK_PAGEDOWN), ""},   {test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kX), ""},
      {test_events::joy_button(SDL_JOYBUTTONUP, pad::kR), ""},
      {test_events::key(SDL_KEYDOWN, SDLK_w), "down 0"},  {test_events::key(SDL_KEYUP, SDLK_w), "up 0"},
      {test_events::key(SDL_KEYDOWN, SDLK_s), "down 4"},  {test_events::key(SDL_KEYDOWN, SDLK_ESCAPE), "down 8"},
      {test_events::key(SDL_KEYDOWN, SDLK_a), "type 2"},  // a key of no button passes on
  };
  for (const auto& k : keys) {
    push(k.in);
    EXPECT_EQ(poll(), k.out) << "type " << int(k.in.type) << " key " << k.in.key.keysym.sym;
  }
  TwoPads pads;
  pad::desktop::set_source(&pads);
  pads.pads[1].hat = SDL_HAT_UP;  // pad 2: the right bat in a two-player game
  pads.pads[0].buttons = bit(pad::desktop::kButtonDpadUp);
  EXPECT_EQ(poll_all(), (Events{"down 0"}));
  pads.pads[0] = pad::desktop::PadState{};
  pads.pads[1].buttons = bit(pad::desktop::kButtonStart);
  EXPECT_EQ(poll_all(), (Events{"up 0", "down 8"}));
}

namespace {

class RemoteGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    test_clock::set(10000);
    game_ = std::make_unique<game::Game>(32);
    ASSERT_TRUE(game_->start()) << game_->error();
    pad::remote::play(true);
    // The ball kept still, so no point and no pause comes in between.
    game_->ball()->set_auto_move(0);
  }
  void TearDown() override {
    pad::remote::play(false);
    game_.reset();
  }
  void passes(int n) {
    for (int i = 0; i < n; ++i) game_->pass();
  }
  int right_y() const { return game_->right_bat()->get_y(); }
  int left_y() const { return game_->left_bat()->get_y(); }

  std::unique_ptr<game::Game> game_;
  SavedWorkingDirectory start_dir_;
};

}  // namespace

// The guest moves the right bat, the person's keys the left one alone; a
// guest's buttons set to 0 (what the page does on a stall) stop the bat in
// the next pass; buttons other than X, Y and Start move nothing; and the
// guest's Start ends the game.
TEST_F(RemoteGame, TheGuestPlaysTheRightBatAndThePersonTheLeft) {
  pad::remote::set_buttons(bit(pad::kY));
  passes(10);  // the first pass takes the press and moves the bat
  EXPECT_EQ(right_y(), game::kBatStartY + 10);
  EXPECT_EQ(left_y(), game::kBatStartY);

  push(test_events::key(SDL_KEYDOWN, SDLK_UP));  // the person's right-bat key
  push(test_events::key(SDL_KEYDOWN, SDLK_s));   // and left-bat key
  passes(10);
  EXPECT_EQ(right_y(), game::kBatStartY + 20) << "the person's Up turned the guest's bat";
  EXPECT_GE(left_y(), game::kBatStartY + 8);
  push(test_events::key(SDL_KEYUP, SDLK_s));
  passes(3);
  const int left_stopped = left_y();

  const int stopped = right_y();
  pad::remote::set_buttons(0);
  game_->pass();
  EXPECT_EQ(game_->right_direction(), 0);
  EXPECT_EQ(right_y(), stopped) << "the pass after the stall moved the bat";
  passes(20);
  EXPECT_EQ(right_y(), stopped) << "the bat ran on";

  pad::remote::set_buttons(bit(pad::kStickUp) | bit(pad::kStickDown) | bit(pad::kL) | bit(pad::kR) | bit(3) |
                           bit(31));
  passes(20);
  EXPECT_EQ(right_y(), stopped);
  EXPECT_EQ(left_y(), left_stopped) << "the guest moved the left bat";

  pad::remote::set_buttons(bit(pad::kX));
  passes(5);
  EXPECT_EQ(right_y(), stopped - 5);
  pad::remote::set_buttons(bit(pad::kX) | bit(pad::kStart));
  passes(2);
  EXPECT_FALSE(game_->running());
}
