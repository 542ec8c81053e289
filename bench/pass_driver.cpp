// The game's real start-up, loop and shutdown (game::Game::run, as main()
// runs it), headless on the fake clock (FakeClock.cpp), for a set number of
// passes:
//   pass_driver DEPTH PASSES [--whole] [--rally | --still] [--trace FILE]
// DEPTH is the video mode's depth in bits per pixel (main() asks for 0, the
// display's own). The game is ended the way a player ends it: when pass
// PASSES - 1 goes to sleep, a Start press (joystick 0, button 8) is put in
// the event queue, the next pass takes it, completes and the loop ends. Each
// pass ends with the game's one 5 ms sleep, which is how passes are counted;
// the driver fails when the count comes out different (another event was
// queued ahead of the press, say).
//
// The passes draw what changed, or with --whole everything (the full
// redraw). Input: none (idle: the ball goes out on one side, then the
// other); with --rally both bats follow the ball, pressing and releasing
// joystick 0's buttons as a player would, and return it every time; with
// --still the clock stands still, so nothing ever moves (every pass after the
// first changes nothing).
//
// With --trace it also writes, at the end of every pass, where that pass
// drew the ball and the two bats and which scores it drew, one line per pass
// ("ball_x ball_y right_x right_y left_x left_y left_score right_score",
// pixels), for pass_floor to repeat; measured runs go without it.
//
// VOLAMO_COMPUTER and VOLAMO_COMPUTER_SEED put the computer player in, as
// for the game.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FakeClock.h"
#include "Game.h"
#include "PadButtons.h"
#include "PadComputer.h"
#include "PadKeys.h"

namespace {

game::Game* volamo = nullptr;
long passes_wanted = 0;
long passes_done = 0;
std::FILE* trace = nullptr;
bool trace_failed = false;
bool rally = false;

// One player's bat, steered toward the ball: holds up or down while the
// centres are more than 4 pixels apart.
struct Follower {
  Uint8 up, down;
  int held = 0;  // -1 up, 0, +1 down
};
Follower left_player = {pad::kStickUp, pad::kStickDown};
Follower right_player = {pad::kX, pad::kY};

// Where draw_onto puts a sprite: the screen position with negatives at 0 and
// the fraction dropped.
int drawn_at(float screen) { return screen < 0.0f ? 0 : static_cast<int>(screen); }

void write_sprite(const ZKSprite* s) {
  std::fprintf(trace, "%d %d ", drawn_at(s->get_screen_x()), drawn_at(s->get_screen_y()));
}

// The handheld's button event, as the pad layer makes it.
void push_button(bool down, Uint8 button) {
  SDL_Event e = pad::button_event(down, button);
  SDL_PushEvent(&e);
}

void press_start() { push_button(true, pad::kStart); }

void follow(Follower* p, const ZKSprite& bat, const ZKSprite& ball, bool playing) {
  const float gap = (ball.world_y + ball.get_height() / 2.0f) - (bat.world_y + bat.get_height() / 2.0f);
  const int want = !playing ? 0 : gap > 4 ? 1 : gap < -4 ? -1 : 0;
  if (want == p->held) return;
  if (p->held != 0) push_button(false, p->held < 0 ? p->up : p->down);
  if (want != 0) push_button(true, want < 0 ? p->up : p->down);
  p->held = want;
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
  if (rally) {
    // Both let go a few passes before the end, so that the queue is empty
    // when Start is pressed.
    const bool playing = passes_done < passes_wanted - 5;
    follow(&left_player, *volamo->left_bat(), *volamo->ball(), playing);
    follow(&right_player, *volamo->right_bat(), *volamo->ball(), playing);
  }
  if (passes_done == passes_wanted - 1) press_start();
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: pass_driver DEPTH PASSES [--whole] [--rally | --still] [--trace FILE]\n";
  if (argc < 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  game::Drawing drawing = game::Drawing::kChanges;
  bool still = false;
  const char* trace_file = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--whole") == 0) {
      drawing = game::Drawing::kWhole;
    } else if (std::strcmp(argv[i], "--rally") == 0) {
      rally = true;
    } else if (std::strcmp(argv[i], "--still") == 0) {
      still = true;
    } else if (std::strcmp(argv[i], "--trace") == 0 && i + 1 < argc) {
      trace_file = argv[++i];
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (rally && still) {
    std::fputs(usage, stderr);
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
  if (trace_file && !(trace = std::fopen(trace_file, "w"))) {
    std::fprintf(stderr, "pass_driver: cannot write %s\n", trace_file);
    return 1;
  }
  if (chdir(VOLAMO_ASSETS_DIR) != 0) {
    std::fprintf(stderr, "pass_driver: cannot enter %s\n", VOLAMO_ASSETS_DIR);
    return 1;
  }
  game::Game game(depth, drawing);
  volamo = &game;
  pad::computer::watch(&game.shown_places());  // as main() does: VOLAMO_COMPUTER
  fake_clock::set_frozen(still);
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
