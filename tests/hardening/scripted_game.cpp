// One whole game run with a script at the pad instead of players, for checks
// that watch a whole process from start to exit (valgrind's leak check).
//
// Runs the game from the working directory on SDL's dummy drivers: start-up,
// kScriptMs of play in which two scripted players hold and release the
// desktop keys (through SDL's event queue and the pad layer, as a keyboard
// would) to follow the ball, the left one giving up halfway so that points
// are scored, then Escape, which is Start, and shutdown.
//
// Time is simulated: this program is linked with the tests' clock (which
// wraps SDL_GetTicks and SDL_Delay), so the game's 5 ms sleeps and its
// two-second pauses advance a counter instead of the wall clock, and every
// run plays exactly the same rallies. Prints what was played; exits with the
// game's status, or 2 when the play missed what it is meant to contain.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "Events.h"
#include "Game.h"
#include "Player.h"
#include "TestClock.h"

namespace {

constexpr Uint32 kScriptMs = 12000;  // simulated play before Escape

void push_key(Uint8 type, SDLKey key) {
  SDL_Event e = test_events::key(type, key);
  SDL_PushEvent(&e);
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  game::Game g;
  if (!g.start()) {
    std::fprintf(stderr, "volamo: %s\n", g.error().c_str());
    return 1;
  }
  Player left = Player::on_keys(SDLK_w, SDLK_s);
  Player right = Player::on_keys(SDLK_UP, SDLK_DOWN);
  int passes = 0, returns = 0;
  bool quit_sent = false;
  while (g.running()) {
    const float vx = g.ball()->velocity_x;
    const int points = g.left_score() + g.right_score();
    if (test_clock::now() < kScriptMs) {
      left.follow(*g.left_bat(), *g.ball(), test_clock::now() < kScriptMs / 2);
      right.follow(*g.right_bat(), *g.ball(), true);
    } else if (!quit_sent) {
      push_key(SDL_KEYDOWN, SDLK_ESCAPE);
      quit_sent = true;
    }
    g.pass();
    ++passes;
    returns += g.left_score() + g.right_score() == points && g.ball()->velocity_x != vx;
    if (passes > 1000000) {
      std::fprintf(stderr, "scripted_game: Escape did not end the game\n");
      return 2;
    }
  }
  g.shutdown();
  std::printf("played %d passes in %u simulated ms: score %d:%d, %d bat returns\n", passes,
              static_cast<unsigned>(test_clock::now()), g.left_score(), g.right_score(), returns);
  if (returns == 0 || g.left_score() + g.right_score() == 0) {
    std::fprintf(stderr, "scripted_game: the play had no rally or no point\n");
    return 2;
  }
  return 0;
}
