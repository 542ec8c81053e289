// The desktop's stand-in for the handheld's pad: bound keys become joystick 0
// button events and a quit request (window close, SIGINT, SIGTERM) becomes a
// Start press, so the game sees only what the handheld would send. Both
// builds share that key table (PadKeys.cpp). The handheld build
// (PadHandheld.cpp) passes joystick 0's raw buttons on; the desktop build
// (PadDesktop.cpp, chosen by VOLAMO_TARGET) also turns up to two
// gamepads into the handheld's buttons. The layer knows nothing above it:
// a layer that takes events of its own (the window's keys) is given them
// through the claim hook.
#pragma once
#include <SDL.h>

#include "PadButtons.h"

namespace pad {

// Asked about every event the layer takes from SDL's queue, before the key
// table: true when it used the event up, which the game then never sees.
using ClaimHook = bool (*)(const SDL_Event& event);

// Opens the pads, with no claim hook; call after every SDL_Init with the
// joystick subsystem. Handheld build: joystick 0. Desktop build: the first
// two joysticks that open.
void open();

// The hook that claims queued events from now on (null: none).
void set_claim_hook(ClaimHook hook);

// Takes at most one event into *event, translated as above; every other
// event is passed on unchanged. False when there is nothing to hand on this
// pass (an empty queue, or an event the pad layer or the claim hook used up).
bool poll_event(SDL_Event* event);

// The key and quit translation alone, in place: true when the event was
// rewritten into a button event of joystick 0; false, and the event left
// as it was, otherwise.
bool translate(SDL_Event* event);

}  // namespace pad
