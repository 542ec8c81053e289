// The game's real start-up, loop and shutdown (game::Game::run, as main()
// runs it), headless on the fake clock (FakeClock.cpp), for a set number of
// passes:
//   pass_driver DEPTH PASSES [--trace FILE]
// DEPTH is the video mode's depth in bits per pixel (main() asks for 0, the
// display's own). The game is ended the way a player ends it: when pass
// PASSES - 1 goes to sleep, a Start press (joystick 0, button 8) is put in
// the event queue, the next pass takes it, completes and the loop ends. Each
// pass ends with the game's one 5 ms sleep, which is how passes are counted;
// the driver fails when the count comes out different (another event was
// queued ahead of the press, say).
//
// With --trace it also writes, at the end of every pass, where that pass
// drew the ball and the two bats and which scores it drew, one line per pass
// ("ball_x ball_y right_x right_y left_x left_y left_score right_score",
// pixels), for pass_floor to repeat; measured runs go without it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FakeClock.h"
#include "Game.h"
#include "PadButtons.h"

namespace {

game::Game* volamo = nullptr;
long passes_wanted = 0;
long passes_done = 0;
std::FILE* trace = nullptr;
bool trace_failed = false;

// Where draw_onto puts a sprite: the screen position with negatives at 0 and
// the fraction dropped.
int drawn_at(float screen) { return screen < 0.0f ? 0 : static_cast<int>(screen); }

void write_sprite(const ZKSprite* s) {
  std::fprintf(trace, "%d %d ", drawn_at(s->get_screen_x()), drawn_at(s->get_screen_y()));
}

void press_start() {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_JOYBUTTONDOWN;
  e.jbutton.type = SDL_JOYBUTTONDOWN;
  e.jbutton.which = 0;
  e.jbutton.button = pad::kStart;
  e.jbutton.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}

// The game's sleeps: the pass's own at its very end, and the pause after a
// point in the middle of a pass.
void on_sleep(Uint32 ms) {
  if (ms != game::kPassSleepMs) return;
  ++passes_done;
  if (trace) {
    if (!volamo->ball()->is_visible()) trace_failed = true;  // the floor always draws it
    write_sprite(volamo->ball());
    write_sprite(volamo->right_bat());
    write_sprite(volamo->left_bat());
    std::fprintf(trace, "%d %d\n", volamo->left_score(), volamo->right_score());
  }
  if (passes_done == passes_wanted - 1) press_start();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--trace") == 0)) {
    std::fprintf(stderr, "usage: pass_driver DEPTH PASSES [--trace FILE]\n");
    return 2;
  }
  const int depth = std::atoi(argv[1]);
  passes_wanted = std::atol(argv[2]);
  if (passes_wanted < 2) {
    std::fprintf(stderr, "pass_driver: PASSES must be at least 2\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (argc == 5 && !(trace = std::fopen(argv[4], "w"))) {
    std::fprintf(stderr, "pass_driver: cannot write %s\n", argv[4]);
    return 1;
  }
  if (chdir(VOLAMO_ASSETS_DIR) != 0) {
    std::fprintf(stderr, "pass_driver: cannot enter %s\n", VOLAMO_ASSETS_DIR);
    return 1;
  }
  game::Game game(depth);
  volamo = &game;
  fake_clock::set_sleep_hook(on_sleep);
  const int status = game.run();
  fake_clock::set_sleep_hook(nullptr);
  volamo = nullptr;
  if (status != 0) return status;
  if (trace && (std::fclose(trace) != 0 || trace_failed)) {
    std::fprintf(stderr, "pass_driver: %s\n",
                 trace_failed ? "the ball was not drawn in some pass" : "cannot write the trace");
    return 1;
  }
  if (passes_done != passes_wanted) {
    std::fprintf(stderr, "pass_driver: the game ran %ld passes, not %ld\n", passes_done,
                 passes_wanted);
    return 1;
  }
  return 0;
}
