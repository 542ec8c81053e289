// The computer player: its decisions on their own, fed pictures of a small
// court that moves a ball as the game does (reaction time, aim through the
// walls, error growing with distance, held keys, its own generator); the
// pad layer's source it is (the events it makes, the person's keys and pads
// moved to the other bat); and whole seeded games on the test clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Computer.h"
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

using computer::Player;
using computer::Side;
using pad::computer::Sides;

constexpr Uint32 kPassMs = 5;  // a pass on the test clock: its sleep alone

// A court for the player alone: a 10x10 ball stepping (vx, vy) pixels every
// 25 ms (the first 5 ms pass after more than 20 ms), bouncing off the top and
// bottom edges; the player's bat (8x40) moved by its answers one pixel a
// pass, within the screen. Pictures are what the game's view would hold.
struct Court {
  Side side = Side::kRight;
  float x = 0, y = 0, vx = 0, vy = 0;
  int bat_y = 110;
  Uint32 now = 1000;
  Uint32 last_step = 1000;
  game::ShownPlaces shown;

  int bat_x() const { return side == Side::kRight ? 280 : 40; }
  void draw() {
    shown.ball = {static_cast<Sint16>(x), static_cast<Sint16>(y), 10, 10};
    SDL_Rect& bat = side == Side::kRight ? shown.right_bat : shown.left_bat;
    bat = {static_cast<Sint16>(bat_x()), static_cast<Sint16>(bat_y), 8, 40};
  }
  // The clock moves one pass on; the ball steps when due.
  void tick() {
    now += kPassMs;
    if (now - last_step > 20) {
      last_step = now;
      x += vx;
      y += vy;
      if (y <= 1.0f) { y = 2.0f; vy = -vy; }
      if (y + 10.0f >= 239.0f) { y = 228.0f; vy = -vy; }
    }
    draw();
  }
  // One pass: the player answers from the last picture, its bat moves, the
  // ball moves, and the new picture is drawn.
  int pass(Player& p) {
    const int answer = p.decide(shown, now);
    bat_y += answer;
    if (bat_y < 1) bat_y = 1;
    if (bat_y > 199) bat_y = 199;
    tick();
    return answer;
  }
  // Whether the ball has reached the bat's column.
  bool at_column() const { return side == Side::kRight ? x + 10.0f >= 280.0f : x <= 48.0f; }
};

Court court(Side side, float x, float y, float vx, float vy, int bat_y = 110) {
  Court c;
  c.side = side;
  c.x = x;
  c.y = y;
  c.vx = vx;
  c.vy = vy;
  c.bat_y = bat_y;
  c.draw();
  return c;
}

// Where the court's ball is when it reaches the bat's column (its top row).
float meeting_row(Court c) {
  while (!c.at_column()) c.tick();
  return c.y;
}

// The ball is met: the bat's rows and the ball's overlap when it reaches the
// column.
bool met(const Court& c) { return c.y + 10.0f > static_cast<float>(c.bat_y) && c.y < c.bat_y + 40.0f; }

}  // namespace

// It acts on what it saw a reaction time ago: no key goes down until the
// pictures it has taken in show the ball coming, whichever way it comes.
TEST(ComputerPlayer, ReactsNoSoonerThanItsReactionTime) {
  const struct {
    const char* name;
    Side side;
    float x, y, vx, vy;
    int bat_y;
  } cases[] = {
      {"right, ball from the left low, bat high", Side::kRight, 60, 150, 4.3f, 2.8f, 1},
      {"right, ball rising, bat low", Side::kRight, 60, 200, 4.3f, -2.8f, 199},
      {"left, ball from the right", Side::kLeft, 300, 20, -4.3f, 2.8f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      Court k = court(c.side, c.x, c.y, c.vx, c.vy, c.bat_y);
      Player p(c.side, seed);
      const Uint32 first_moving_picture = k.now + 25;  // the ball's first step is drawn then
      Uint32 first_key = 0;
      while (!k.at_column() && first_key == 0)
        if (k.pass(p) != 0) first_key = k.now - kPassMs;
      ASSERT_NE(first_key, 0u) << "seed " << seed << ": it never moved to a ball far from its bat";
      EXPECT_GE(first_key - first_moving_picture, computer::kReactionMs) << "seed " << seed;
    }
  }
}

// A ball turned round by the other bat is followed only a reaction time
// after the picture that shows it turned.
TEST(ComputerPlayer, ReactsToATurnedBallNoSoonerThanItsReactionTime) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    // Going away toward the left bat, then turned back by it, to meet the
    // right bat's column low, far from the bat's middle.
    Court k = court(Side::kRight, 200, 100, -4.3f, 2.8f, 110);
    Player p(Side::kRight, seed);
    while (k.x > 120) ASSERT_EQ(k.pass(p), 0) << "the bat waits where it is, near the middle";
    k.vx = -k.vx;
    const float x_before = k.x;
    Uint32 turned = 0, first_key = 0;
    while (!k.at_column() && first_key == 0) {
      const Uint32 decided = k.now;
      const int answer = k.pass(p);
      if (turned == 0 && k.x > x_before) turned = k.now;  // the first picture that shows it
      if (answer != 0) first_key = decided;
    }
    ASSERT_NE(first_key, 0u) << "seed " << seed << ": it never moved for a ball meeting it low";
    EXPECT_GE(first_key - turned, computer::kReactionMs) << "seed " << seed;
  }
}

// It aims where the ball will meet its column, bounces off the top and
// bottom edges included: a ball rising now that will come down off the top
// edge is met low, not high. A case that needs a move is first moved
// toward that row, whatever the seed; a case whose ball meets the bat's
// middle (bat_y -1) is never moved for, and always met.
TEST(ComputerPlayer, AimsWhereTheBallMeetsItsColumnWallsIncluded) {
  const struct {
    const char* name;
    Side side;
    float x, y, vx, vy;
    int bat_y;
  } cases[] = {
      {"straight down to the bottom, bat high", Side::kRight, 100, 60, 4.3f, 2.8f, 1},
      {"rising, off the top, met low", Side::kRight, 60, 60, 4.3f, -2.8f, 1},
      {"falling, off the bottom, met high", Side::kRight, 60, 170, 4.3f, 2.8f, 199},
      {"left bat: rising, off the top", Side::kLeft, 260, 50, -4.3f, -2.8f, 1},
      {"left bat: two bounces", Side::kLeft, 300, 120, -4.3f, 5.6f, 110},
      {"rising, off the top, at the bat", Side::kRight, 60, 60, 4.3f, -2.8f, -1},
      {"falling, off the bottom, at the bat", Side::kRight, 60, 170, 4.3f, 2.8f, -1},
      {"left bat: two bounces, at the bat", Side::kLeft, 300, 120, -4.3f, 5.6f, -1},
      {"left bat: straight, at the bat", Side::kLeft, 300, 20, -4.3f, 2.8f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Court start = court(c.side, c.x, c.y, c.vx, c.vy, c.bat_y);
    const float meets = meeting_row(start);
    const bool at_bat = c.bat_y < 0;
    if (at_bat) {
      start.bat_y = static_cast<int>(meets + 5.0f) - 20;
      start.draw();
    }
    Court as_met = start;
    as_met.y = meets;
    ASSERT_EQ(met(as_met), at_bat) << "the case needs a move, or none";
    int returned = 0;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      Court k = start;
      Player p(c.side, seed);
      int first = 0;
      while (!k.at_column()) {
        const int answer = k.pass(p);
        if (first == 0) first = answer;
      }
      const float wanted = meets + 5.0f - (start.bat_y + 20.0f);
      if (at_bat) {
        EXPECT_EQ(first, 0) << "seed " << seed << ": it moved for a ball coming at its bat";
        EXPECT_TRUE(met(k)) << "seed " << seed;
      } else {
        EXPECT_EQ(first, wanted > 0 ? 1 : -1) << "seed " << seed << ": its first move is away from the meeting row";
      }
      if (met(k)) ++returned;
    }
    // It can be beaten, but not by a ball it saw coming from afar.
    EXPECT_GE(returned, 12) << "of 20";
  }
}

// Its aim's error grows with the path the ball still has to travel: over
// many seeds, judgments made from far spread wider than those made from
// near, and each lies within what it knows it may be off by.
TEST(ComputerPlayer, ItsErrorGrowsWithTheDistanceLeft) {
  struct Spread {
    double sum = 0, squares = 0;
    int n = 0;
    int distance = 0;
    double deviation() const { return std::sqrt(squares / n - (sum / n) * (sum / n)); }
  };
  const auto spread_from = [](float x) {
    Spread s;
    const Court start = court(Side::kRight, x, 40, 4.3f, 2.8f, 110);
    const float truth = meeting_row(start) + 5.0f;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
      Court k = start;
      Player p(Side::kRight, seed);
      while (p.aim() < 0) k.pass(p);
      const double off = p.aim() - truth;
      s.sum += off;
      s.squares += off * off;
      ++s.n;
      s.distance = p.aim_distance();
    }
    return s;
  };
  const Spread far = spread_from(20), near = spread_from(180);
  EXPECT_GT(far.distance, 2 * near.distance);
  EXPECT_GT(far.deviation(), 1.8 * near.deviation())
      << "far: " << far.deviation() << " px at " << far.distance << ", near: " << near.deviation() << " px at "
      << near.distance;
  EXPECT_GT(near.deviation(), 1.0) << "near balls are misjudged too";
}

// Every key it presses it holds for several passes; one game's answers
// change at most once a pass by construction, so this is what keeps it from
// tapping.
TEST(ComputerPlayer, HoldsEachKeyForSeveralPasses) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    Court k = court(Side::kRight, 20, 100, 4.3f, 2.8f, 1);
    Player p(Side::kRight, seed);
    int held = 0, passes = 0, holds = 0;
    for (int i = 0; i < 4000; ++i) {
      if (k.x < 10 || k.x > 270) k.vx = -k.vx;  // an endless rally
      const int answer = k.pass(p);
      if (answer == held) {
        ++passes;
        continue;
      }
      if (held != 0) {
        EXPECT_GE(passes, computer::kMinHoldPasses) << "seed " << seed << " pass " << i;
        ++holds;
      }
      EXPECT_TRUE(held == 0 || answer == 0) << "it turned round without letting go";
      held = answer;
      passes = 1;
    }
    EXPECT_GT(holds, 5) << "seed " << seed;
  }
}

// Its choices are its generator's: one seed plays the same way every time,
// another seed differently, and the game's rand() is never drawn from.
TEST(ComputerPlayer, PlaysFromItsOwnSeededGenerator) {
  const auto answers = [](std::uint32_t seed) {
    Court k = court(Side::kRight, 20, 100, 4.3f, 2.8f, 110);
    Player p(Side::kRight, seed);
    std::string out;
    for (int i = 0; i < 3000; ++i) {
      if (k.x < 10 || k.x > 270) k.vx = -k.vx;
      out += static_cast<char>('1' + k.pass(p));
    }
    return out;
  };
  std::srand(7);
  const int next_rand = std::rand();
  std::srand(7);
  EXPECT_EQ(answers(3), answers(3));
  EXPECT_NE(answers(3), answers(4));
  EXPECT_EQ(std::rand(), next_rand) << "the computer drew from the game's generator";
}

// A picture without the ball, or without its bat, moves nothing.
TEST(ComputerPlayer, WhatIsNotDrawnIsNotSeen) {
  Court k = court(Side::kRight, 60, 150, 4.3f, 2.8f, 1);
  Player blind(Side::kRight, 1), batless(Side::kRight, 1);
  for (int i = 0; i < 300; ++i) {
    game::ShownPlaces no_ball = k.shown, no_bat = k.shown;
    no_ball.ball = {0, 0, 0, 0};
    no_bat.right_bat = {0, 0, 0, 0};
    EXPECT_EQ(blind.decide(no_ball, k.now), 0);
    EXPECT_EQ(batless.decide(no_bat, k.now), 0);
    k.now += kPassMs;
    k.x += 0.86f;
    k.y += 0.56f;
    k.draw();
  }
}

// ---------------------------------------------------------------------------
// The pad layer's source.

TEST(PadComputer, SidesTable) {
  const struct {
    const char* value;
    bool known;
    Sides sides;
  } cases[] = {
      {nullptr, true, Sides::kNone}, {"", true, Sides::kNone},         {"left", true, Sides::kLeft},
      {"right", true, Sides::kRight}, {"both", true, Sides::kBoth},    {"LEFT", false, Sides::kNone},
      {"none", false, Sides::kNone},  {"left ", false, Sides::kNone},  {"1", false, Sides::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    Sides sides = Sides::kBoth;
    EXPECT_EQ(pad::computer::sides_from(c.value, &sides), c.known);
    EXPECT_EQ(sides, c.sides);
  }
}

namespace {

constexpr std::uint32_t bit(Uint8 button) { return std::uint32_t{1} << button; }

class PadComputerPolls : public ::testing::Test {
 protected:
  void SetUp() override {
    test_clock::set(1000);
    pad_open();
  }
  void TearDown() override {
    pad::computer::play(Sides::kNone, nullptr, 0);
    pad::desktop::set_source(nullptr);
  }
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
  // One poll; "" when nothing was handed on, else "down 14", "up 4", or
  // "type N" for an event that is no button.
  static std::string poll() {
    SDL_Event e;
    if (!pad_poll_event(&e)) return "";
    if (e.type != SDL_JOYBUTTONDOWN && e.type != SDL_JOYBUTTONUP) return "type " + std::to_string(e.type);
    const bool down = e.type == SDL_JOYBUTTONDOWN;
    std::string s = (down ? "down " : "up ") + std::to_string(e.jbutton.button);
    if (e.jbutton.type != e.type || e.jbutton.which != 0 || e.jbutton.state != (down ? SDL_PRESSED : SDL_RELEASED))
      s += " (not as the handheld sends it)";
    return s;
  }
  Display display_{32};
};

// Stands in for SDL's joysticks.
class OnePadEach : public pad::desktop::PadSource {
 public:
  int count() override { return 2; }
  pad::desktop::Layout layout() override { return pad::desktop::Layout::kController; }
  pad::desktop::PadState read(int index) override { return pads[index]; }
  pad::desktop::PadState pads[2];
};

}  // namespace

// The person's buttons, whatever made them, move to the person's bat.
TEST(PadComputer, PersonsButtonsMoveToTheirSide) {
  game::ShownPlaces shown;
  const std::uint32_t left = bit(pad::kStickUp) | bit(pad::kStickDown);
  const std::uint32_t all = left | bit(pad::kX) | bit(pad::kY) | bit(pad::kL) | bit(pad::kR) | bit(pad::kStart);
  const struct {
    Sides sides;
    std::uint32_t in, out;
  } cases[] = {
      {Sides::kNone, all, all},
      {Sides::kRight, bit(pad::kX), bit(pad::kStickUp)},
      {Sides::kRight, bit(pad::kY), bit(pad::kStickDown)},
      {Sides::kRight, bit(pad::kL) | bit(pad::kR), 0},
      {Sides::kRight, left | bit(pad::kStart), left | bit(pad::kStart)},
      {Sides::kLeft, bit(pad::kStickUp), bit(pad::kX)},
      {Sides::kLeft, bit(pad::kStickDown), bit(pad::kY)},
      {Sides::kLeft, bit(pad::kX) | bit(pad::kL), bit(pad::kX) | bit(pad::kL)},
      {Sides::kBoth, all, bit(pad::kStart)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sides " << int(c.sides) << " in " << c.in);
    pad::computer::play(c.sides, &shown, 1);
    EXPECT_EQ(pad::computer::person_buttons(c.in), c.out);
    for (Uint8 b = 0; b < 32; ++b) {
      if (!(c.in >> b & 1u)) continue;
      for (Uint8 type : {SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP}) {
        SDL_Event e = test_events::joy_button(type, b);
        const bool kept = pad::computer::person_event(&e);
        const std::uint32_t moved = pad::computer::person_buttons(bit(b));
        EXPECT_EQ(kept, moved != 0) << "button " << int(b);
        if (kept) {
          EXPECT_EQ(bit(e.jbutton.button), moved);
          EXPECT_EQ(e.type, type);
        }
      }
    }
  }
  pad::computer::play(Sides::kNone, nullptr, 0);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  pad::computer::play(Sides::kRight, &shown, 1);
  EXPECT_TRUE(pad::computer::person_event(&motion));
  EXPECT_EQ(motion.type, SDL_MOUSEMOTION);
  pad::computer::play(Sides::kNone, nullptr, 0);
}

// With the computer on the right, W/S and the arrows and both pads all move
// the left bat; the right bat's buttons come from the computer alone.
TEST_F(PadComputerPolls, ThePersonPlaysTheOtherBatWithEveryKeyAndPad) {
  game::ShownPlaces nothing_shown;  // the computer sees nothing, so holds nothing
  pad::computer::play(Sides::kRight, &nothing_shown, 1);
  const struct {
    SDL_Event in;
    const char* out;
  } keys[] = {
      {test_events::key(SDL_KEYDOWN, SDLK_w), "down 0"},   {test_events::key(SDL_KEYUP, SDLK_w), "up 0"},
      {test_events::key(SDL_KEYDOWN, SDLK_UP), "down 0"},  {test_events::key(SDL_KEYUP, SDLK_UP), "up 0"},
      {test_events::key(SDL_KEYDOWN, SDLK_DOWN), "down 4"}, {test_events::key(SDL_KEYUP, SDLK_DOWN), "up 4"},
      {test_events::key(SDL_KEYDOWN, SDLK_s), "down 4"},   {test_events::key(SDL_KEYUP, SDLK_PAGEUP), ""},
      {test_events::key(SDL_KEYDOWN, SDLK_ESCAPE), "down 8"},
  };
  for (const auto& k : keys) {
    push(k.in);
    EXPECT_EQ(poll(), k.out);
  }
  OnePadEach pads;
  pad::desktop::set_source(&pads);
  pads.pads[1].hat = SDL_HAT_UP;  // pad 2, which plays the right bat in a two-player game
  EXPECT_EQ(poll(), "down 0");
  pads.pads[1].hat = SDL_HAT_CENTERED;
  pads.pads[0].hat = SDL_HAT_DOWN;
  EXPECT_EQ(poll(), "up 0");
  EXPECT_EQ(poll(), "down 4");
  EXPECT_EQ(poll(), "");
}

// What the computer sends is what a player's keys make: joystick 0's
// presses and releases of its own bat's buttons, each release after its
// press, one thing a poll, taking turns with the person's queued keys.
TEST_F(PadComputerPolls, ItsEventsAreThoseOfAPlayersKeysOneAPoll) {
  for (Sides sides : {Sides::kLeft, Sides::kRight, Sides::kBoth}) {
    SCOPED_TRACE(int(sides));
    // One ball going to and fro between the bats, seen by both sides.
    test_clock::set(1000);
    Court k = court(Side::kRight, 60, 100, 4.3f, 2.8f, 1);
    int left_y = 199;
    game::ShownPlaces shown = k.shown;
    pad_open();
    pad::computer::play(sides, &shown, 5);
    std::vector<std::string> allowed;
    if (sides != Sides::kRight) allowed.insert(allowed.end(), {"down 0", "up 0", "down 4", "up 4"});
    if (sides != Sides::kLeft) allowed.insert(allowed.end(), {"down 14", "up 14", "down 15", "up 15"});
    std::uint32_t down = 0;
    int changes = 0, keys_seen = 0;
    for (int i = 0; i < 3000; ++i) {
      shown = k.shown;
      shown.left_bat = {40, static_cast<Sint16>(left_y), 8, 40};
      if (i % 97 == 0) push(test_events::key(SDL_KEYDOWN, SDLK_F1));  // a key no bat has
      const std::string got = poll();
      test_clock::advance(kPassMs);
      if (k.x < 50 || k.x > 268) k.vx = -k.vx;
      // The bats as the game moves them.
      if (down & bit(pad::kStickUp)) --left_y;
      if (down & bit(pad::kStickDown)) ++left_y;
      if (down & bit(pad::kX)) --k.bat_y;
      if (down & bit(pad::kY)) ++k.bat_y;
      k.tick();
      if (got.empty()) continue;
      if (got.rfind("type ", 0) == 0) {
        ++keys_seen;
        continue;
      }
      ASSERT_NE(std::find(allowed.begin(), allowed.end(), got), allowed.end()) << got;
      const Uint8 button = static_cast<Uint8>(std::stoi(got.substr(got.find(' ') + 1)));
      const bool press = got[0] == 'd';
      EXPECT_EQ((down & bit(button)) != 0, !press) << got << ": pressed twice or released unpressed";
      down ^= bit(button);
      ++changes;
    }
    EXPECT_GT(changes, 10);
    EXPECT_EQ(keys_seen, 31) << "every queued key was handed on";
    EXPECT_EQ(k.now, test_clock::now());
    pad::computer::play(Sides::kNone, nullptr, 0);
  }
}

// ---------------------------------------------------------------------------
// Whole games on the test clock.

namespace {

class ComputerGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    test_clock::set(10000);
  }
  void TearDown() override {
    pad::computer::play(Sides::kNone, nullptr, 0);
    game_.reset();
  }
  void start(Sides sides, std::uint32_t seed) {
    game_ = std::make_unique<game::Game>(32);
    ASSERT_TRUE(game_->start()) << game_->error();
    pad::computer::play(sides, &game_->shown_places(), seed);
  }
  // Plays until the ball has been returned by the right bat or a point is
  // scored; true when it was returned.
  bool right_returns() {
    for (int i = 0; i < 4000; ++i) {
      const int scored = game_->left_score() + game_->right_score();
      game_->pass();
      if (game_->left_score() + game_->right_score() != scored) return false;
      if (game_->ball()->velocity_x < 0) return true;
    }
    ADD_FAILURE() << "neither a return nor a point";
    return false;
  }
  void serve_from_left(float y) {
    ZKSprite* ball = game_->ball();
    ball->set_world_position(game::kLeftServeX, y);
    ball->set_velocities(game::kServeSpeedX, game::kServeSpeedY);
  }

  std::unique_ptr<game::Game> game_;
  SavedWorkingDirectory start_dir_;
};

}  // namespace

// Computer against computer: both sides score, no bat ever moves more than
// the one pixel a pass the rules allow, and the serves are the game's own
// sequence, as without the computer.
TEST_F(ComputerGame, AgainstItselfBothSidesScoreAtTheRulesSpeedWithTheSameServes) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::srand(1);
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i) expected.push_back(std::rand() % 240);
    std::srand(1);
    start(Sides::kBoth, seed);
    std::vector<int> serves;
    int left_y = game::kBatStartY, right_y = game::kBatStartY;
    const Uint32 end = test_clock::now() + 4 * 60 * 1000;
    int passes = 0;
    while (static_cast<Sint32>(test_clock::now() - end) < 0) {
      const int points = game_->left_score() + game_->right_score();
      game_->pass();
      ++passes;
      if (game_->left_score() + game_->right_score() != points)
        serves.push_back(static_cast<int>(game_->ball()->world_y - game::kServeSpeedY + 0.5f));
      const game::ShownPlaces& shown = game_->shown_places();
      ASSERT_LE(std::abs(shown.left_bat.y - left_y), 1) << "pass " << passes;
      ASSERT_LE(std::abs(shown.right_bat.y - right_y), 1) << "pass " << passes;
      left_y = shown.left_bat.y;
      right_y = shown.right_bat.y;
    }
    EXPECT_GT(game_->left_score(), 2);
    EXPECT_GT(game_->right_score(), 2);
    ASSERT_LE(serves.size(), expected.size());
    expected.resize(serves.size());
    EXPECT_EQ(serves, expected);
    pad::computer::play(Sides::kNone, nullptr, 0);
    game_.reset();
  }
}

// A ball served straight at the middle of the computer's bat is returned,
// whatever the seed: it never moves away from a ball coming at its bat.
TEST_F(ComputerGame, ReturnsABallServedStraightAtItsBat) {
  // A serve height whose path meets the still bat's middle: a bat that
  // stands still returns it, and the same serve 14 pixels higher or lower
  // (a bat's half length less the player's start gap and a margin).
  std::vector<int> known(240, -1);
  const auto still_returns = [&](int y) {
    if (known[y] < 0) {
      start(Sides::kNone, 0);
      serve_from_left(static_cast<float>(y));
      known[y] = right_returns();
      game_.reset();
    }
    return known[y] == 1;
  };
  int straight = -1;
  for (int y = 14; y < 226 && straight < 0; ++y)
    if (still_returns(y - 14) && still_returns(y) && still_returns(y + 14)) straight = y;
  ASSERT_GE(straight, 0) << "no serve meets the still bat's middle";
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    start(Sides::kRight, seed);
    serve_from_left(static_cast<float>(straight));
    EXPECT_TRUE(right_returns()) << "seed " << seed << ", served at y " << straight;
    pad::computer::play(Sides::kNone, nullptr, 0);
    game_.reset();
  }
}

// A ball it cannot reach in time is missed: it moves toward it at the one
// pixel a pass any player's bat has, and no faster.
TEST_F(ComputerGame, MissesABallItCannotReachInTime) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    start(Sides::kRight, seed);
    game_->right_bat()->set_world_position(game::kRightBatX, 1);
    ZKSprite* ball = game_->ball();
    ball->set_world_position(150, 150);
    ball->set_velocities(game::kServeSpeedX, game::kServeSpeedY);
    EXPECT_FALSE(right_returns()) << "seed " << seed;
    EXPECT_EQ(game_->left_score(), 1);
    EXPECT_GT(game_->right_bat()->get_y(), 40) << "seed " << seed << ": it did not even try";
    pad::computer::play(Sides::kNone, nullptr, 0);
    game_.reset();
  }
}
