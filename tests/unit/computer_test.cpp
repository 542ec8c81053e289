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
#include <map>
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
// SDL's tick count when a game in a window makes its first pass: SDL counts
// from its start, and the window takes about this long to open.
constexpr Uint32 kWindowStartMs = 50;

// A court for the player alone, drawn as the game draws it. A 10x10 ball
// whose timer steps it (vx, vy) pixels when more than `step_after_ms` have
// passed since its last step (every 25 ms at 5 ms passes). Each pass the
// walls are checked first and the ball steps after, as the game's rules
// and timers run, so a bounce off the top or bottom edge is a picture of
// its own in which only y changes. Nothing is drawn before the first pass:
// the first picture the player is shown is empty. The clock starts where a
// window's does. A ball beyond the top or left edge is drawn at it, as the
// game's sprites are. The player's bat (8x40) moves one pixel a pass by its
// answers, within the screen. Pictures are what the game's view would hold.
struct Court {
  Side side = Side::kRight;
  float x = 0, y = 0, vx = 0, vy = 0;
  int bat_y = 110;
  Uint32 pass_ms = kPassMs;
  Uint32 step_after_ms = 20;
  Uint32 now = kWindowStartMs;
  Uint32 last_step = kWindowStartMs;
  Uint32 first_move_seen = 0;  // when the player is first shown the ball moved; 0 before
  game::ShownPlaces shown;     // the last picture: empty before the first pass

  int bat_x() const { return side == Side::kRight ? 280 : 40; }
  // Where the game draws a sprite at world position v: whole pixels, and
  // above or left of the screen at its edge.
  static Sint16 pixel(float v) { return static_cast<Sint16>(v < 0.0f ? 0 : static_cast<int>(v)); }
  // Each new picture of the ball: when the player is first shown it, and
  // whether it was drawn at the edge rather than where the ball is.
  struct Picture {
    Uint32 seen;
    bool clipped;
  };
  std::vector<Picture> pictures;
  void draw() {
    const SDL_Rect before = shown.ball;
    shown.ball = {pixel(x), pixel(y), 10, 10};
    if (before.x != shown.ball.x || before.y != shown.ball.y || before.w == 0)
      pictures.push_back({now + pass_ms, x < 0.0f || y < 0.0f});
    if (first_move_seen == 0 && before.w != 0 && (before.x != shown.ball.x || before.y != shown.ball.y))
      first_move_seen = now + pass_ms;
    SDL_Rect& bat = side == Side::kRight ? shown.right_bat : shown.left_bat;
    bat = {static_cast<Sint16>(bat_x()), static_cast<Sint16>(bat_y), 8, 40};
  }
  // A pass after the player's answer: the walls, the ball's timer, the
  // picture, the sleep.
  void tick() {
    if (y <= 1.0f) { y = 2.0f; vy = -vy; }
    if (y + 10.0f >= 239.0f) { y = 228.0f; vy = -vy; }
    if (now - last_step > step_after_ms) {
      last_step = now;
      x += vx;
      y += vy;
    }
    draw();
    now += pass_ms;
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
  // Whether the picture a player acts on at `at` (the latest shown a
  // reaction time before) was drawn at the edge.
  bool acts_on_clipped(Uint32 at) const {
    bool clipped = false;
    for (const Picture& p : pictures)
      if (static_cast<Sint32>(at - computer::kReactionMs - p.seen) >= 0) clipped = p.clipped;
    return clipped;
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
  return c;
}

// Where the court's ball is when it reaches the bat's column (its top row).
float meeting_row(Court c) {
  while (!c.at_column()) c.tick();
  return c.y;
}

// A case of the court's: the player's side, where the ball starts and how it
// moves (pixels, a step), and the bat's top row.
struct Serve {
  const char* name;
  Side side;
  float x, y, vx, vy;
  int bat_y;
};

// The ball is met: the bat's rows and the ball's overlap when it reaches the
// column.
bool met(const Court& c) { return c.y + 10.0f > static_cast<float>(c.bat_y) && c.y < c.bat_y + 40.0f; }

}  // namespace

// It acts on what it saw a reaction time ago: no key goes down until the
// pictures it has taken in show the ball coming, whichever way it comes.
TEST(ComputerPlayer, ReactsNoSoonerThanItsReactionTime) {
  const Serve cases[] = {
      {"right, ball from the left low, bat high", Side::kRight, 60, 150, 4.3f, 2.8f, 1},
      {"right, ball rising, bat low", Side::kRight, 60, 200, 4.3f, -2.8f, 199},
      {"left, ball from the right", Side::kLeft, 300, 20, -4.3f, 2.8f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      Court k = court(c.side, c.x, c.y, c.vx, c.vy, c.bat_y);
      Player p(c.side, seed);
      Uint32 first_key = 0;
      while (!k.at_column() && first_key == 0)
        if (k.pass(p) != 0) first_key = k.now - kPassMs;
      ASSERT_NE(first_key, 0u) << "seed " << seed << ": it never moved to a ball far from its bat";
      EXPECT_GE(first_key - k.first_move_seen, computer::kReactionMs) << "seed " << seed;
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
  constexpr std::uint32_t kSeeds = 200;
  const Serve cases[] = {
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
    if (at_bat) start.bat_y = static_cast<int>(meets + 5.0f) - 20;
    Court as_met = start;
    as_met.y = meets;
    ASSERT_EQ(met(as_met), at_bat) << "the case needs a move, or none";
    int returned = 0;
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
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
    // It can be beaten, but not by a ball it saw coming from afar: it
    // returns most. These cases' rates over 1,000 seeds are 60-87 %, so 200
    // seeds hold more than half (100 lies 2.9 spreads of a binomial below
    // the lowest rate's 120); 20 seeds, as before, could not hold 12.
    EXPECT_GT(returned, kSeeds / 2) << "of " << kSeeds;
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

// Its chance is roughly normal for every seed, 0 and the seed 0 stands for
// included: over 20,000 draws mean 0 and spread 1 (4 standard errors:
// 0.03 and 1.8 %), never beyond 3.47.
TEST(ComputerPlayer, ItsChanceIsNormalForEverySeed) {
  for (std::uint32_t seed : {0u, 1u, 0x9e3779b9u, 0xffffffffu}) {
    SCOPED_TRACE(seed);
    computer::Chance chance(seed);
    double sum = 0, squares = 0, most = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
      const double v = chance.normal();
      sum += v;
      squares += v * v;
      most = std::max(most, std::abs(v));
    }
    EXPECT_NEAR(sum / kDraws, 0.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / kDraws - (sum / kDraws) * (sum / kDraws)), 1.0, 0.02);
    EXPECT_LE(most, 3.47);
  }
}

// A picture without the ball, or without its bat, moves nothing, even
// after the ball was seen coming: a ball 70 px from the bat and 150 px from
// its middle, moved for at the first look when it stays drawn.
TEST(ComputerPlayer, WhatIsNotDrawnIsNotSeen) {
  for (const bool vanishes : {false, true}) {
    Court k = court(Side::kRight, 202, 150, 4, 1, 1);
    Player p(Side::kRight, 1);
    int keys = 0;
    for (int i = 0; i < 200; ++i) {
      game::ShownPlaces shown = k.shown;
      if (vanishes && k.first_move_seen != 0 && k.now >= k.first_move_seen + 50) shown.ball = {0, 0, 0, 0};
      keys += std::abs(p.decide(shown, k.now));
      k.tick();
    }
    EXPECT_EQ(keys > 0, !vanishes);
  }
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
// Its model, pinned by what it does on courts drawn as the game draws them.

namespace {

// A ball going away from the player: every player, whatever its seed, aims
// for the middle row then (kScreenHeight / 2) and doubts nothing, so what
// it does is exact. `key` is its first key (+1 down, -1 up, 0 none at all);
// `reads` whether the pictures are a flight it reads.
struct Leaving {
  const char* name;
  Side side;
  float x, y, vx, vy;
  int bat_y;
  int key;
  bool reads = true;
  Uint32 start_ms = kWindowStartMs;
  Uint32 pass_ms = kPassMs;
  Uint32 step_after_ms = 20;
};

Court court(const Leaving& c) {
  Court k = court(c.side, c.x, c.y, c.vx, c.vy, c.bat_y);
  k.now = k.last_step = c.start_ms;
  k.pass_ms = c.pass_ms;
  k.step_after_ms = c.step_after_ms;
  return k;
}

constexpr int kMiddle = 120;  // the row it waits at: half the 240-row screen

}  // namespace

// It acts on the picture shown exactly a reaction time ago, no sooner and
// no later: when the ball goes away, its first key comes exactly
// kReactionMs after the first picture that shows the ball moving, toward
// the middle, when its bat's centre is more than kStartGap from it. The
// courts draw as the game does: the first picture is empty (the game has
// drawn nothing when its first pass reads the pad), the game's first ball
// is drawn first at 5,5, the clock starts at 50 ms, past 2^31 ms or just
// before it wraps. A step of 8 pixels either way, or 200 ms, is a step of
// one flight; 9 pixels or 201 ms is not (a serve, or the pause after a
// point, lies between), and pictures made only of such steps are never read.
TEST(ComputerPlayer, LeavingBallFirstKeyAReactionTimeAfterTheFirstMove) {
  const Leaving cases[] = {
      {"the game's first ball, drawn first at 5,5", Side::kLeft, 5, 5, 4.3f, 2.8f, 1, +1},
      // The rules put a ball at row 0 or 1 at row 2 before the first picture.
      {"a ball drawn first at 0,2", Side::kLeft, 0, 2, 4, 3, 1, +1},
      {"centre 10 below the middle", Side::kLeft, 5, 5, 4.3f, 2.8f, kMiddle + 10 - 20, 0},
      {"centre 11 below the middle", Side::kLeft, 5, 5, 4.3f, 2.8f, kMiddle + 11 - 20, -1},
      {"centre 10 above the middle", Side::kLeft, 5, 5, 4.3f, 2.8f, kMiddle - 10 - 20, 0},
      {"centre 11 above the middle", Side::kLeft, 5, 5, 4.3f, 2.8f, kMiddle - 11 - 20, +1},
      {"right bat, centre 11 below", Side::kRight, 250, 100, -4.3f, 2.8f, kMiddle + 11 - 20, -1},
      {"right bat, centre 10 below", Side::kRight, 250, 100, -4.3f, 2.8f, kMiddle + 10 - 20, 0},
      {"right bat, from its column, rising", Side::kRight, 270, 200, -4.3f, -2.8f, 199, -1},
      {"steps of 8 pixels across", Side::kLeft, 5, 5, 8, 3, 1, +1},
      {"steps of 8 pixels down", Side::kLeft, 5, 5, 4, 8, 1, +1},
      {"steps of 9 pixels across", Side::kLeft, 5, 5, 9, 3, 1, 0, false},
      {"steps of 9 pixels down", Side::kLeft, 5, 5, 4, 9, 1, 0, false},
      {"steps 200 ms apart", Side::kLeft, 5, 5, 4, 3, 1, +1, true, kWindowStartMs, 1, 199},
      {"steps 201 ms apart", Side::kLeft, 5, 5, 4, 3, 1, 0, false, kWindowStartMs, 1, 200},
      {"the clock past 2^31 ms", Side::kLeft, 5, 5, 4.3f, 2.8f, 1, +1, true, 0x80000032u},
      {"the clock wrapping", Side::kLeft, 5, 5, 4.3f, 2.8f, 1, +1, true, 0xffffffc0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
      Court k = court(c);
      Player p(c.side, seed);
      int key = 0;
      Uint32 key_ms = 0;
      for (Uint32 passed = 0; passed < 600 && key == 0; passed += c.pass_ms) {  // before any bounce
        const Uint32 decided = k.now;
        key = k.pass(p);
        key_ms = decided;
      }
      ASSERT_NE(k.first_move_seen, 0u);
      EXPECT_EQ(key, c.key) << "seed " << seed;
      if (c.key != 0) { EXPECT_EQ(key_ms - k.first_move_seen, computer::kReactionMs) << "seed " << seed; }
      EXPECT_EQ(p.aim(), c.reads ? kMiddle : -1) << "seed " << seed;
      EXPECT_EQ(p.aim_distance(), c.reads ? 0 : -1) << "seed " << seed;
    }
  }
}

// After it returns a ball it goes back to the middle: whatever it judged of
// the ball it met, once the ball goes away its bat's centre ends within
// kStartGap of the middle row. Here it meets a ball low on the right, the
// ball is turned at its column and goes away for 3 s, 200 seeds.
TEST(ComputerPlayer, AfterAReturnItGoesBackToTheMiddle) {
  int moved_down = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    Court k = court(Side::kRight, 130, 120, 4, 2, kMiddle - 20);
    Player p(Side::kRight, seed);
    while (!k.at_column()) k.pass(p);
    if (k.bat_y > kMiddle - 20 + computer::kStartGap) ++moved_down;
    k.vx = -2;  // slower, so that it is still drawn on the screen 3 s later
    k.vy = 0;
    for (int i = 0; i < 600; ++i) k.pass(p);
    EXPECT_LE(std::abs(k.bat_y + 20 - kMiddle), computer::kStartGap) << "seed " << seed;
  }
  EXPECT_GT(moved_down, 150) << "of 200 went down for the ball";
}

// Every hold lasts the gap it moved for on average, one pixel a pass,
// spread by kHoldError of it, and never less than kMinHoldPasses; the next
// look comes kLookMs after the release. Going away the gap is exact: the
// bat's centre 15 below the middle. 4,000 seeds.
TEST(ComputerPlayer, HoldsTheGapItMovesForAndLooksAgainALookLater) {
  constexpr int kGap = 15;
  constexpr int kSeeds = 4000;
  double sum = 0, squares = 0;
  int shortest = 1 << 30;
  int looked_again = 0;
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    Court k = court(Side::kLeft, 5, 5, 4.3f, 2.8f, kMiddle + kGap - 20);
    Player p(Side::kLeft, seed);
    while (k.pass(p) == 0) ASSERT_LT(k.now, 1000u);
    int hold = 1;
    while (k.pass(p) == -1) ++hold;
    const Uint32 released = k.now - kPassMs;
    sum += hold;
    squares += static_cast<double>(hold) * hold;
    shortest = std::min(shortest, hold);
    // It is now hold - kGap above (+) or below the middle, and moves again
    // at its next look if that is more than kStartGap.
    const int off = hold - kGap;
    const int again = std::abs(off) > computer::kStartGap ? (off > 0 ? 1 : -1) : 0;
    int key = 0;
    Uint32 key_ms = 0;
    while (key == 0 && k.now - released < 1000) {
      key_ms = k.now;
      key = k.pass(p);
    }
    ASSERT_EQ(key, again) << "seed " << seed << " held " << hold;
    if (key != 0) {
      EXPECT_EQ(key_ms - released, computer::kLookMs) << "seed " << seed;
      ++looked_again;
    }
  }
  const double mean = sum / kSeeds, deviation = std::sqrt(squares / kSeeds - mean * mean);
  // Held round(kGap * (1 + kHoldError * n)) passes, n its normal: mean kGap,
  // spread kHoldError * kGap = 6. The floor of kMinHoldPasses takes the 2.6 %
  // below it up (+0.07 to the mean, -0.13 to the spread); 4 standard errors
  // of 4,000 holds are 0.37 of the mean and 4.4 % of the spread.
  EXPECT_NEAR(mean, kGap + 0.07, 0.4);
  EXPECT_NEAR(deviation, computer::kHoldError * kGap - 0.13, 0.3);
  EXPECT_EQ(shortest, computer::kMinHoldPasses);
  EXPECT_GT(looked_again, kSeeds / 20) << "holds a kStartGap too long or short are one in ten";
}

namespace {

// A ball coming at the player, on a court the tests can read exactly: whole
// pixels a step, landing on the bat's column, and bounces only where the
// game's bounce (the ball put back at row 2 or 228) and a mirror at the
// screen's edges agree (4 px a step, reaching row -2 or 232), so that what
// it could read from the pictures is the truth; except while it acts on the
// picture that shows the ball at the top edge, not 2 rows beyond it.
struct Coming {
  const char* name;
  Side side;
  float x, y, vx, vy;
  int bat_y;
  bool bounces;
};

// The running mean and spread of some values.
struct Tally {
  double n = 0, sum = 0, squares = 0;
  void add(double v) {
    n += 1;
    sum += v;
    squares += v * v;
  }
  double mean() const { return sum / n; }
  double deviation() const { return std::sqrt(squares / n - mean() * mean()); }
};

constexpr float kMostSpreads = 3.47f;  // its normal never goes further (four uniforms)
// The relative standard error of a spread measured from n values of its
// normal: its fourth moment is 2.7 spreads^4, so sqrt((2.7 - 1) / (4 n)).
double spread_error(double n) { return std::sqrt(1.7 / (4.0 * n)); }

}  // namespace

// Its model, over 2,000 seeds: each judgment aims at the row where the ball
// meets its column, its error has spread kErrorPerPixel times the path the
// ball still has to travel, which it judges as the ball moves; no key goes
// down with less than kCommitPixels to go; its looks come every kLookMs,
// the first a reaction time after the first move, then kLookMs after each
// look and each release; each hold is the gap it moved for, spread by
// kHoldError.
TEST(ComputerPlayer, ItsModelOverManySeeds) {
  const Coming cases[] = {
      {"right bat, straight", Side::kRight, 30, 60, 4, 1, 1, false},
      {"right bat, flat", Side::kRight, 30, 150, 4, 0, 1, false},
      {"right bat, off the bottom", Side::kRight, 30, 120, 4, 4, 199, true},
      {"right bat, off the top", Side::kRight, 30, 90, 4, -4, 1, true},
      {"right bat, off the top near it", Side::kRight, 30, 198, 4, -4, 110, true},
      {"left bat, straight", Side::kLeft, 288, 20, -4, 2, 199, false},
      {"left bat, off the bottom", Side::kLeft, 288, 160, -4, 4, 199, true},
      {"right bat, met at the top edge", Side::kRight, 30, 62, 4, -1, 110, false},
      {"right bat, met at the bottom edge", Side::kRight, 30, 168, 4, 1, 110, false},
  };
  constexpr std::uint32_t kSeeds = 2000;
  Tally z_all, holds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int column = c.side == Side::kRight ? 270 : 48;
    Court start = court(c.side, c.x, c.y, c.vx, c.vy, c.bat_y);
    Court end = start;
    while (!end.at_column()) end.tick();
    ASSERT_EQ(end.x, static_cast<float>(column)) << "the ball lands on the column";
    const double truth = end.y + 5.0;  // the ball's centre row there
    const double per_pixel = std::sqrt(1.0 + (c.vy / c.vx) * (c.vy / c.vx));  // path per pixel across
    struct Group {
      Tally aims;
      int distance = -1;
    };
    std::map<Uint32, Group> judged;  // by the tick it judged at: the same pictures, the same read
    int lowest = 240, highest = 0;
    double closest_key = 1e9;
    // Each seed plays it twice: with its bat at the meeting row, where it
    // never moves (so every seed looks at the same ticks, and each tick's
    // judgments can be compared), and with the case's bat, with another seed.
    const bool can_meet = truth >= 21 && truth <= 219;
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
     for (const bool at_meeting : {true, false}) {
      if (at_meeting && !can_meet) continue;
      Court k = start;
      if (at_meeting) k.bat_y = static_cast<int>(truth + 0.5) - 20;
      Player p(c.side, at_meeting ? seed : seed + kSeeds);
      int distance = -1, held = 0, hold = 0, gap = 0;
      Uint32 looks_from = 0;  // the looks' rhythm: they come kLookMs apart from it
      while (!k.at_column() || held != 0) {
        const Uint32 now = k.now;
        const int bat_centre = k.bat_y + 20;
        const double path = std::abs(column - k.x) * per_pixel;
        const int answer = k.pass(p);
        if (p.aim_distance() != distance) {  // a judgment
          distance = p.aim_distance();
          if (looks_from == 0) {
            EXPECT_EQ(now - k.first_move_seen, computer::kReactionMs) << "seed " << seed;
            looks_from = now;
          }
          lowest = std::min(lowest, p.aim());
          highest = std::max(highest, p.aim());
          // It believes the ball has moved on smoothly; it moves a whole
          // step at a time, so the path it judges is at most a step short.
          EXPECT_LE(distance, path + 0.5) << "seed " << seed;
          EXPECT_GE(distance, path - std::abs(c.vx) * per_pixel - 0.5) << "seed " << seed;
          const double spread = computer::kErrorPerPixel * distance;
          // Aims it could clip to the screen say nothing of its error.
          const bool clips = truth - kMostSpreads * spread < 0 || truth + kMostSpreads * spread > 240;
          if (!k.acts_on_clipped(now)) {
            if (!clips) z_all.add((p.aim() - truth) / spread);
            if (at_meeting) {
              Group& g = judged[now];
              if (g.distance < 0) g.distance = distance;
              EXPECT_EQ(distance, g.distance) << "judged at " << now << " from the same pictures";
              g.aims.add(p.aim() - truth);
            }
          }
        }
        if (held == 0 && answer != 0) {  // a key goes down
          // Never for a ball coming at its bat's middle: it moves only when
          // sure it would miss.
          EXPECT_FALSE(at_meeting) << "seed " << seed << " moved away from a ball coming at its bat";
          EXPECT_GE(path, computer::kCommitPixels) << "seed " << seed;
          closest_key = std::min(closest_key, path);
          gap = p.aim() - bat_centre;
          EXPECT_EQ(answer, gap > 0 ? 1 : -1) << "seed " << seed;
          if (!c.bounces) { EXPECT_EQ((now - looks_from) % computer::kLookMs, 0u) << "seed " << seed << " at " << now; }
          held = answer;
          hold = 0;
        }
        if (held != 0 && answer == held) ++hold;
        if (held != 0 && answer == 0) {  // let go
          EXPECT_GE(hold, computer::kMinHoldPasses);
          holds.add(static_cast<double>(hold) / std::abs(gap));
          held = 0;
          looks_from = now;
        }
        ASSERT_LT(k.now - start.now, 5000u);
      }
     }
    }
    // Every aim is a row of the screen, and the edge cases reach its edges.
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 240);
    if (truth < 20) { EXPECT_EQ(lowest, 0); }
    if (truth > 220) { EXPECT_EQ(highest, 240); }
    // Its stroke is set 40 px before the ball arrives, not sooner: some key
    // goes down within one look's travel of it (120 ms at 4 px a step of
    // 25 ms, 19.2 px across, 27 along the steepest path here).
    if (c.bat_y != 110) { EXPECT_LT(closest_key, computer::kCommitPixels + 27.2); }
    int within_2px = 0;
    for (const auto& [at, g] : judged) {
      const double spread = computer::kErrorPerPixel * g.distance;
      if (truth - kMostSpreads * spread < 0 || truth + kMostSpreads * spread > 240) continue;
      SCOPED_TRACE(testing::Message() << "judged at " << at << " with " << g.distance << " px to go, " << g.aims.n
                                      << " seeds");
      // Mean error 0: 4 standard errors of the mean allow for the seeds
      // drawn, and 0.05 px for rounding to a whole row (its mean is far
      // less for errors spread over 4.8 px or more).
      const double bound = 0.05 + 4.0 * spread / std::sqrt(g.aims.n);
      EXPECT_NEAR(g.aims.mean(), 0.0, bound);
      if (bound <= 2.0) ++within_2px;
      // Its spread: 4 standard errors, and 1 % for the rounding's 1/12 px^2.
      EXPECT_NEAR(g.aims.deviation() / spread, 1.0, 4.0 * spread_error(g.aims.n) + 0.01);
    }
    // So the mean aim is the meeting row within 2 px wherever 2,000 seeds
    // can tell 2 px: at 3 to 8 of a flight's 10 looks, the nearest (the far
    // ones spread too wide, or could be clipped to the screen).
    if (can_meet) { EXPECT_GE(within_2px, 3); }
  }
  // Over every judgment of every case, in spreads (and 0.01 for rounding).
  EXPECT_NEAR(z_all.mean(), 0.0, 4.0 / std::sqrt(z_all.n) + 0.01) << z_all.n << " judgments";
  EXPECT_NEAR(z_all.deviation(), 1.0, 4.0 * spread_error(z_all.n) + 0.01);
  // Each hold as a share of its gap: mean 1, spread kHoldError; the floor
  // of kMinHoldPasses and the whole passes add a little to both.
  EXPECT_NEAR(holds.mean(), 1.0, 4.0 * computer::kHoldError / std::sqrt(holds.n) + 0.01) << holds.n << " holds";
  EXPECT_NEAR(holds.deviation(), computer::kHoldError, computer::kHoldError * (4.0 * spread_error(holds.n) + 0.05));
}

// A ball turned back by the other bat is a new flight: from the picture
// that shows it turned, the player plays it exactly as one that saw the
// ball only standing where it turned, seed for seed. Going away it drew no
// chance and its bat stayed at the middle; its looks, every kLookMs from
// its first, fall a reaction time after that picture (the ball turns on
// its 24th step, 600 ms after its first).
TEST(ComputerPlayer, ATurnedBallIsANewFlight) {
  int moved = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    Court watched = court(Side::kLeft, 100, 20, 4, 3, kMiddle - 20);
    Player a(Side::kLeft, seed), b(Side::kLeft, seed);
    while (watched.first_move_seen == 0 || watched.pictures.back().seen < watched.first_move_seen + 23 * 25)
      ASSERT_EQ(watched.pass(a), 0);
    // The ball's 24th step is drawn, and shown next pass; the other bat's
    // return sends its 25th back.
    watched.vx = -watched.vx;
    const game::ShownPlaces spot = watched.shown;
    while (watched.shown.ball.x == spot.ball.x) {
      ASSERT_EQ(b.decide(spot, watched.now), 0);
      ASSERT_EQ(watched.pass(a), 0);
    }
    std::string played_a, played_b;
    while (!watched.at_column()) {
      const int from_a = a.decide(watched.shown, watched.now);
      played_a += static_cast<char>('1' + from_a);
      played_b += static_cast<char>('1' + b.decide(watched.shown, watched.now));
      watched.bat_y += from_a;
      watched.tick();
    }
    EXPECT_EQ(played_a, played_b) << "seed " << seed;
    if (played_a.find_first_not_of('1') != std::string::npos) ++moved;
  }
  EXPECT_GT(moved, 100) << "of 200 players moved for it";
}

// Only differences of the tick count matter: a game whose clock started
// at 50 ms, past 2^31 ms or just before the count wraps plays the same.
TEST(ComputerPlayer, PlaysAlikeAtAnyTickCount) {
  const auto played = [](Uint32 start_ms, std::uint32_t seed) {
    Court k = court(Side::kRight, 30, 60, 4, 1, 1);
    k.now = k.last_step = start_ms;
    Player p(Side::kRight, seed);
    std::string out;
    while (!k.at_column()) out += static_cast<char>('1' + k.pass(p));
    return out;
  };
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    const std::string from_window = played(kWindowStartMs, seed);
    ASSERT_NE(from_window.find_first_not_of('1'), std::string::npos) << "seed " << seed << ": it never moved";
    EXPECT_EQ(played(0x80000032u, seed), from_window) << "seed " << seed;
    EXPECT_EQ(played(0xffffff00u, seed), from_window) << "seed " << seed;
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
    pad::open();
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
    if (!pad::poll_event(&e)) return "";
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
    Court k = court(Side::kRight, 60, 100, 4.3f, 2.8f, 1);
    test_clock::set(k.now);
    int left_y = 199;
    game::ShownPlaces shown = k.shown;
    pad::open();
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

// The game as a window starts it: the clock at 50 ms, a first pass that
// reads the pad before anything is drawn, the first ball drawn at 5,5 and
// going away from the left bat. The computer's left bat, put at the top,
// goes down toward the middle exactly a reaction time after the first
// picture that shows the ball moving: the empty picture is no ball at 0,0.
TEST_F(ComputerGame, AtTheStartItPlaysFromTheFirstPictureDrawn) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    test_clock::set(kWindowStartMs);
    start(Sides::kBoth, seed);
    game_->left_bat()->set_world_position(game::kLeftBatX, 1);
    const game::ShownPlaces& shown = game_->shown_places();
    ASSERT_EQ(shown.ball.w, 0) << "nothing is drawn before the first pass";
    Uint32 first_move_seen = 0, key_ms = 0;
    SDL_Rect last = shown.ball;
    while (key_ms == 0 && test_clock::now() < 1000) {
      const Uint32 pass_ms = test_clock::now();
      game_->pass();
      if (game_->left_direction() != 0) {
        EXPECT_EQ(game_->left_direction(), 1);
        key_ms = pass_ms;
      }
      if (first_move_seen == 0 && last.w != 0 && (shown.ball.x != last.x || shown.ball.y != last.y))
        first_move_seen = test_clock::now();  // the next pass's poll sees it
      last = shown.ball;
    }
    ASSERT_NE(first_move_seen, 0u);
    EXPECT_EQ(key_ms - first_move_seen, computer::kReactionMs);
    pad::computer::play(Sides::kNone, nullptr, 0);
    game_.reset();
  }
}
