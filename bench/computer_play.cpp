// How well the computer player plays: the real game, headless on the fake
// clock (FakeClock.cpp), its passes driven here one by one.
//   computer_play rate SERVES SEED    the computer on the right against a
//                                     player who returns every ball, until
//                                     SERVES balls have been served
//   computer_play match MINUTES SEED  the computer on both sides for MINUTES
//                                     of game time
//   computer_play straight SERVES SEED  the computer on the right; each
//                                     serve is put where a bat that stands
//                                     still returns it, SERVES times
// Each prints one line of figures: balls that came to the computer and how
// many it returned, or each side's points, returns and rallies. SEED seeds
// the computer's choices (the game's serves never change).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FakeClock.h"
#include "Game.h"
#include "Computer.h"
#include "PadButtons.h"
#include "PadComputer.h"
#include "Player.h"

namespace {

// Returns and points as the passes go: a bat turned the ball when its
// horizontal direction changed in a pass that scored no point.
struct Tally {
  long left_returns = 0, right_returns = 0;
  int left_points = 0, right_points = 0;
  long rally = 0, longest_rally = 0;
  long rallies = 0;  // points, each ending one rally

  void after_pass(const game::Game& g, bool was_right, int left_before, int right_before) {
    const bool scored = g.left_score() != left_before || g.right_score() != right_before;
    const bool right_now = g.ball()->velocity_x > 0;
    if (scored) {
      left_points = g.left_score();
      right_points = g.right_score();
      if (rally > longest_rally) longest_rally = rally;
      rally = 0;
      ++rallies;
    } else if (was_right != right_now) {
      ++(was_right ? right_returns : left_returns);
      ++rally;
    }
  }
};

int usage() {
  std::fputs("usage: computer_play rate|straight SERVES SEED | computer_play match MINUTES SEED\n", stderr);
  return 2;
}

// One pass, tallied.
void pass(game::Game& g, Tally& t) {
  const bool was_right = g.ball()->velocity_x > 0;
  const int left = g.left_score(), right = g.right_score();
  g.pass();
  t.after_pass(g, was_right, left, right);
}

// The right bat, standing still at its start, returns a ball served from the
// left at height y when nobody moves: tried out on a game of its own.
bool still_bat_returns(int y) {
  game::Game trial(32);
  if (!trial.start()) return false;
  ZKSprite& ball = *trial.ball();
  ball.set_world_position(game::kLeftServeX, y);
  for (int i = 0; i < 4000; ++i) {
    const int left = trial.left_score();
    trial.pass();
    if (trial.left_score() != left) return false;
    if (ball.velocity_x < 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string mode = argv[1];
  const long count = std::atol(argv[2]);
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  if ((mode != "rate" && mode != "match" && mode != "straight") || count < 1) return usage();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (chdir(VOLAMO_ASSETS_DIR) != 0) {
    std::fprintf(stderr, "computer_play: cannot enter %s\n", VOLAMO_ASSETS_DIR);
    return 1;
  }

  if (mode == "straight") {
    // Serve heights whose path meets the still bat's middle: those that
    // the bat still returns with the ball shifted up to the bat's half
    // length less kStartGap either way (the ball's path keeps its shape).
    bool returns[240];
    for (int y = 0; y < 240; ++y) returns[y] = still_bat_returns(y);
    const int margin = 20 - computer::kStartGap + 4;
    int heights[240];
    int found = 0;
    for (int y = margin; y + margin < 240; ++y)
      if (returns[y - margin] && returns[y] && returns[y + margin]) heights[found++] = y;
    if (found == 0) return 1;
    long returned = 0;
    for (long i = 0; i < count; ++i) {
      game::Game g(32);
      if (!g.start()) return 1;
      pad::computer::play(pad::computer::Sides::kRight, &g.shown_places(),
                          seed + static_cast<std::uint32_t>(i));
      g.ball()->set_world_position(game::kLeftServeX, heights[i % found]);
      Tally t;
      while (t.right_returns == 0 && g.left_score() == 0) pass(g, t);
      returned += t.right_returns;
      pad::computer::play(pad::computer::Sides::kNone, nullptr, 0);
    }
    std::printf("straight serves %ld returned %ld rate %.1f%% (%d heights a still bat returns)\n", count,
                returned, 100.0 * static_cast<double>(returned) / static_cast<double>(count), found);
    return 0;
  }

  game::Game g(32);
  if (!g.start()) {
    std::fprintf(stderr, "computer_play: %s\n", g.error().c_str());
    return 1;
  }
  Tally t;
  if (mode == "rate") {
    pad::computer::play(pad::computer::Sides::kRight, &g.shown_places(), seed);
    Player person = Player::on_pad(pad::kStickUp, pad::kStickDown);
    while (t.rallies < count) {
      person.follow(*g.left_bat(), *g.ball(), true);
      pass(g, t);
    }
    const long came = t.right_returns + t.left_points;
    std::printf("serves %ld balls-to-computer %ld returned %ld rate %.1f%% person-missed %d\n", t.rallies, came,
                t.right_returns, 100.0 * static_cast<double>(t.right_returns) / static_cast<double>(came),
                t.right_points);
  } else {
    pad::computer::play(pad::computer::Sides::kBoth, &g.shown_places(), seed);
    const Uint32 end_ms = fake_clock::now() + static_cast<Uint32>(count) * 60000u;
    while (static_cast<Sint32>(fake_clock::now() - end_ms) < 0) pass(g, t);
    std::printf("minutes %ld points left %d right %d returns left %ld right %ld mean-rally %.2f longest %ld\n",
                count, t.left_points, t.right_points, t.left_returns, t.right_returns,
                static_cast<double>(t.left_returns + t.right_returns) / static_cast<double>(t.rallies ? t.rallies : 1),
                t.longest_rally);
  }
  pad::computer::play(pad::computer::Sides::kNone, nullptr, 0);
  g.shutdown();
  return 0;
}
