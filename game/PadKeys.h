// What both builds of the pad layer share besides the key table: the
// handheld's button events and the one way SDL's queue is read.
#pragma once
#include <SDL.h>

namespace pad {

// A press (SDL_JOYBUTTONDOWN, SDL_PRESSED) or release (SDL_JOYBUTTONUP,
// SDL_RELEASED) of handheld button `button` on joystick 0.
SDL_Event button_event(bool down, Uint8 button);

// One event from SDL's queue into *event: what the claim hook claims is
// used up, everything else goes through translate. False when the queue
// was empty or the event was used up.
bool take_queued_event(SDL_Event* event);

}  // namespace pad
