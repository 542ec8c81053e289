// The desktop's stand-in for the handheld's pad: bound keys become joystick 0
// button events and a quit request (window close, SIGINT, SIGTERM) becomes a
// Start press, so the game sees only what the handheld would send. Both
// builds share that key table (PadKeys.cpp). The handheld build
// (PadHandheld.cpp) passes joystick 0's raw buttons on; the desktop build
// (PadDesktop.cpp, chosen by VOLAMO_TARGET) also turns up to two
// gamepads into the handheld's buttons.
#pragma once
#include <SDL.h>

#include "PadButtons.h"

// Opens the pads; call after every SDL_Init with the joystick subsystem.
// Handheld build: joystick 0. Desktop build: the first two joysticks that open.
void pad_open();

// Takes at most one event into *event, translated as above; every other
// event is passed on unchanged. False when there is nothing to hand on this
// pass (an empty queue, or an event the pad or window layer used up).
bool pad_poll_event(SDL_Event* event);

// The key and quit translation alone, in place: true when the event was
// rewritten into a button event of joystick 0; false, and the event left
// as it was, otherwise.
bool pad_translate(SDL_Event* event);
