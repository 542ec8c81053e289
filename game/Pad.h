// The desktop's stand-in for the handheld's pad: bound keys become joystick 0
// button events and a quit request (window close, SIGINT, SIGTERM) becomes a
// Start press, so the game sees only what the handheld would send.
#pragma once
#include <SDL.h>

// Takes at most one event from SDL's queue into *event, translated as above;
// every other event is passed on unchanged. False when the queue is empty.
bool pad_poll_event(SDL_Event* event);

// The translation alone, in place: true when the event was rewritten.
bool pad_translate(SDL_Event* event);
