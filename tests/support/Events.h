// Input events as the pad and the keyboard send them, for tests to push.
#pragma once
#include <SDL.h>

namespace test_events {

// A press (SDL_JOYBUTTONDOWN) or release (SDL_JOYBUTTONUP) of button
// `number` on joystick 0.
inline SDL_Event joy_button(Uint8 type, Uint8 number) {
  SDL_Event e{};
  e.type = type;
  e.jbutton.type = type;
  e.jbutton.which = 0;
  e.jbutton.button = number;
  e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// A press (SDL_KEYDOWN) or release (SDL_KEYUP) of key `sym`.
inline SDL_Event key(Uint8 type, SDLKey sym) {
  SDL_Event e{};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  return e;
}

// Axis `axis` of joystick `which` moved to `value`.
inline SDL_Event joy_axis(Uint8 which, Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_JOYAXISMOTION;
  e.jaxis.type = SDL_JOYAXISMOTION;
  e.jaxis.which = which;
  e.jaxis.axis = axis;
  e.jaxis.value = value;
  return e;
}

// Hat 0 of joystick `which` moved to `value` (SDL_HAT_UP, ...).
inline SDL_Event joy_hat(Uint8 which, Uint8 value) {
  SDL_Event e{};
  e.type = SDL_JOYHATMOTION;
  e.jhat.type = SDL_JOYHATMOTION;
  e.jhat.which = which;
  e.jhat.hat = 0;
  e.jhat.value = value;
  return e;
}

}  // namespace test_events
