// The handheld build's pad layer: the handheld's pad is joystick 0, and its
// button events already carry the numbers the control table reads.
#include "Pad.h"
#include "PadComputer.h"
#include "PadKeys.h"

void pad_open() { SDL_JoystickOpen(0); }

bool pad_poll_event(SDL_Event* event) { return pad::take_queued_event(event); }

// The handheld has no menu and stays a two-player game: no computer player.
void pad::computer::watch(const game::ShownPlaces*) {}
