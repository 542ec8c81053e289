// The game as main() runs it, on the real clock, drawing what changed or,
// with --whole, everything every pass (the full redraw), for timing the two
// in a real window:
//   real_game [--whole]        (run from the assets folder)
#include <cstring>

#include "Game.h"

int main(int argc, char** argv) {
  const bool whole = argc > 1 && std::strcmp(argv[1], "--whole") == 0;
  game::Game volamo(0, whole ? game::Drawing::kWhole : game::Drawing::kChanges);
  return volamo.run();
}
