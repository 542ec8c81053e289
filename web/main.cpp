// The web build's entry: the desktop game's main(), plus what the page may
// ask of the running game. The page calls the exported functions between
// passes (while the game sleeps); they only read.
#include <emscripten.h>

#include "Game.h"
#include "PadComputer.h"

namespace {

// The game of this instance while main() runs it; null before and after.
const game::Game* running_game = nullptr;

}  // namespace

extern "C" {

// The row of the court (0 at the top, in the game's 320x240 screen pixels)
// at the centre of a bat as the last picture drew it: side 0 the left bat,
// 1 the right. -1 while no game runs, before the bat is drawn, or for
// another side.
EMSCRIPTEN_KEEPALIVE int volamo_bat_centre(int side) {
  if (!running_game || (side != 0 && side != 1)) return -1;
  const game::ShownPlaces& shown = running_game->shown_places();
  const SDL_Rect& bat = side == 0 ? shown.left_bat : shown.right_bat;
  if (bat.w == 0 || bat.h == 0) return -1;
  return bat.y + bat.h / 2;
}

}  // extern "C"

// Arguments have no effect, as on the desktop; the page sets VOLAMO_COMPUTER
// for one player.
int main(int, char**) {
  game::Game volamo;
  pad::computer::watch(&volamo.shown_places());  // VOLAMO_COMPUTER: who the computer plays
  running_game = &volamo;
  const int status = volamo.run();
  running_game = nullptr;
  return status;
}
