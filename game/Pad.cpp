#include "Pad.h"

#include "PadButtons.h"
#include "Window.h"

namespace {

void make_button_event(SDL_Event* event, Uint8 type, Uint8 button) {
  SDL_Event e;
  e.type = type;
  e.jbutton.type = type;
  e.jbutton.which = 0;
  e.jbutton.button = button;
  e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  *event = e;
}

}  // namespace

bool pad_translate(SDL_Event* event) {
  if (event->type == SDL_QUIT) {
    make_button_event(event, SDL_JOYBUTTONDOWN, pad::kStart);
    return true;
  }
  if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) return false;
  for (const pad::KeyBinding& binding : pad::kKeyBindings) {
    if (event->key.keysym.sym == binding.key) {
      make_button_event(event, event->type == SDL_KEYDOWN ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP,
                        binding.button);
      return true;
    }
  }
  return false;
}

bool pad_poll_event(SDL_Event* event) {
  window_poll();
  if (!SDL_PollEvent(event)) return false;
  if (window_handle_event(*event)) return false;
  pad_translate(event);
  return true;
}
