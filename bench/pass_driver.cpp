// The game's real start-up and loop, driven for a set number of passes on
// the fake clock (FakeClock.cpp), headless:
//   pass_driver DEPTH PASSES [--trace FILE]
// Runs game::Game exactly as main() does, except that it stops after PASSES
// passes and shuts down. With --trace it also writes, after every pass, where
// the pass drew the ball and the two bats and which scores it drew, one line
// per pass ("ball_x ball_y right_x right_y left_x left_y left_score
// right_score", pixels), for pass_floor to repeat; measured runs go without it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game.h"

namespace {

// Where draw_onto puts a sprite: the screen position with negatives at 0 and
// the fraction dropped.
int drawn_at(float screen) { return screen < 0.0f ? 0 : static_cast<int>(screen); }

void write_sprite(std::FILE* out, const ZKSprite* s) {
  std::fprintf(out, "%d %d ", drawn_at(s->get_screen_x()), drawn_at(s->get_screen_y()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--trace") == 0)) {
    std::fprintf(stderr, "usage: pass_driver DEPTH PASSES [--trace FILE]\n");
    return 2;
  }
  const int depth = std::atoi(argv[1]);
  const long passes = std::atol(argv[2]);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::FILE* trace = nullptr;
  if (argc == 5 && !(trace = std::fopen(argv[4], "w"))) {
    std::fprintf(stderr, "pass_driver: cannot write %s\n", argv[4]);
    return 1;
  }
  if (chdir(VOLAMO_ASSETS_DIR) != 0) {
    std::fprintf(stderr, "pass_driver: cannot enter %s\n", VOLAMO_ASSETS_DIR);
    return 1;
  }
  game::Game volamo(depth);
  if (!volamo.start()) {
    std::fprintf(stderr, "pass_driver: %s\n", volamo.error().c_str());
    return 1;
  }
  long done = 0;
  for (; done < passes && volamo.running(); ++done) {
    volamo.pass();
    if (trace) {
      if (!volamo.ball()->is_visible()) {
        std::fprintf(stderr, "pass_driver: the ball was not drawn in pass %ld\n", done);
        return 1;
      }
      write_sprite(trace, volamo.ball());
      write_sprite(trace, volamo.right_bat());
      write_sprite(trace, volamo.left_bat());
      std::fprintf(trace, "%d %d\n", volamo.left_score(), volamo.right_score());
    }
  }
  volamo.shutdown();
  if (trace && std::fclose(trace) != 0) return 1;
  return done == passes ? 0 : 1;
}
