// The web build's entry: the desktop game's main(), plus what the page may
// ask of the running game. The page calls the exported functions between
// passes (while the game sleeps).
//
// An online game runs one instance on each page. The host's
// (VOLAMO_ROLE unset or "host") is the game, whose right bat a remote player
// may play (VOLAMO_REMOTE=right, buttons from volamo_remote_buttons), and
// whose pictures the page reads with volamo_picture; the guest's
// (VOLAMO_ROLE=guest) runs the game's show mode, which draws the states the
// page gives it with volamo_show_picture.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game.h"
#include "PadComputer.h"
#include "PadRemote.h"
#include "PictureState.h"

namespace {

// The game of this instance while main() runs it; null before and after.
game::Game* running_game = nullptr;

// Where the page and the game hand a picture's state to each other.
std::uint8_t picture_bytes[game::kPictureBytes];

constexpr const char* kRoleVariable = "VOLAMO_ROLE";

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

// The buffer of kPictureBytes bytes the two calls below use.
EMSCRIPTEN_KEEPALIVE std::uint8_t* volamo_picture_buffer() { return picture_bytes; }

// The host: writes the state of the picture on the screen, kPictureBytes
// bytes, at `out` (null: the buffer) and returns that count; 0, writing
// nothing, while no game runs or before its first picture.
EMSCRIPTEN_KEEPALIVE int volamo_picture(std::uint8_t* out) {
  if (!running_game || running_game->picture().number == 0) return 0;
  game::encode(running_game->picture(), out ? out : picture_bytes);
  return static_cast<int>(game::kPictureBytes);
}

// The guest: takes the `length` bytes in the buffer as a picture's state,
// shown at the next pass when it is the newest given. 0 when they are no
// good state (or no game runs): nothing is taken. 1 when taken.
EMSCRIPTEN_KEEPALIVE int volamo_show_picture(int length) {
  game::PictureState state;
  if (!running_game || length < 0 || !game::decode(picture_bytes, static_cast<std::size_t>(length), &state))
    return 0;
  running_game->give_picture(state);
  return 1;
}

// The number of the picture on the screen (0 before the first), as a
// JavaScript number: a double holds every 32-bit count.
EMSCRIPTEN_KEEPALIVE double volamo_shown_picture() {
  return running_game ? static_cast<double>(running_game->picture().number) : 0.0;
}

// The host: the handheld buttons the remote player holds now (bit n for
// button n); only X, Y and Start are taken.
EMSCRIPTEN_KEEPALIVE void volamo_remote_buttons(int buttons) {
  pad::remote::set_buttons(static_cast<std::uint32_t>(buttons));
}

}  // extern "C"

// Arguments have no effect: the game reads its files from the working
// folder. The page sets VOLAMO_COMPUTER for one player, and for online
// play VOLAMO_ROLE, VOLAMO_REMOTE and VOLAMO_GAME.
int main(int, char**) {
  game::Game volamo;
  running_game = &volamo;
  const char* role = std::getenv(kRoleVariable);
  int status;
  if (role && std::strcmp(role, "guest") == 0) {
    status = volamo.run_shows();
  } else {
    if (role && *role && std::strcmp(role, "host") != 0)
      std::fprintf(stderr, "volamo: %s is host or guest, not '%s': the game\n", kRoleVariable, role);
    std::uint32_t number;
    const char* given = std::getenv(game::kGameNumberVariable);
    if (!game::game_number_from(given, &number))
      std::fprintf(stderr, "volamo: %s is a number from 1, not '%s': game 1\n", game::kGameNumberVariable, given);
    volamo.set_game_number(number);
    pad::computer::watch(&volamo.shown_places());  // VOLAMO_COMPUTER: who the computer plays
    pad::remote::watch();                          // VOLAMO_REMOTE: whether a guest plays the right bat
    status = volamo.run();
  }
  running_game = nullptr;
  return status;
}
