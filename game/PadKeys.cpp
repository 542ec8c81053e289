/*
 * Pulls events off SDL's queue one at a time and rewrites bound keys and quit requests as joystick
 * 0 button events, leaving the rest as they came.
 */
#include "PadKeys.h"

#include "Pad.h"
#include "Window.h"

namespace pad {

SDL_Event button_event(bool down, Uint8 button) {
  SDL_Event e{};
  e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.type = e.type;
  e.jbutton.which = 0;
  e.jbutton.button = button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

bool take_queued_event(SDL_Event* event) {
  if (!SDL_PollEvent(event)) return false;
  // Must come before the translation: the key table matches Return whatever its modifiers, so
  // Alt+Return would turn into Start.
  if (window_handle_event(*event)) return false;
  pad_translate(event);
  return true;
}

}  // namespace pad

bool pad_translate(SDL_Event* event) {
  if (event->type == SDL_QUIT) {
    *event = pad::button_event(true, pad::kStart);
    return true;
  }
  if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) return false;
  for (const pad::KeyBinding& binding : pad::kKeyBindings) {
    if (event->key.keysym.sym == binding.key) {
      *event = pad::button_event(event->type == SDL_KEYDOWN, binding.button);
      return true;
    }
  }
  return false;
}
