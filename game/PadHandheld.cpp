// The handheld build's pad layer: the handheld's pad is joystick 0, and its
// button events already carry the numbers the control table reads.
#include "Pad.h"
#include "PadComputer.h"
#include "PadKeys.h"

namespace pad {

void open() {
  set_claim_hook(nullptr);
  SDL_JoystickOpen(0);
}

bool poll_event(SDL_Event* event) { return take_queued_event(event); }

// The handheld has no menu and stays a two-player game: no computer player.
void computer::watch(const game::ShownPlaces*) {}

}  // namespace pad
