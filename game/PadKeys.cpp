/*
 * Turns SDL's queue into the pad layer's button events. take_queued_event polls one event, offers
 * it to the claim hook first, and only then lets translate rewrite bound keys and SDL_QUIT in
 * place as joystick 0 buttons.
 */
#include "PadKeys.h"

#include "Pad.h"

namespace pad {

namespace {
ClaimHook claim_hook = nullptr;
}  // namespace

SDL_Event button_event(bool down, Uint8 button) {
  SDL_Event e{};
  e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.type = e.type;
  e.jbutton.which = 0;
  e.jbutton.button = button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

void set_claim_hook(ClaimHook hook) { claim_hook = hook; }

bool take_queued_event(SDL_Event* event) {
  if (!SDL_PollEvent(event)) return false;
  if (claim_hook && claim_hook(*event)) return false;
  // The result is ignored on purpose of the flow: an event that translate leaves alone, such as a
  // real joystick press, is still handed on.
  translate(event);
  return true;
}

bool translate(SDL_Event* event) {
  if (event->type == SDL_QUIT) {
    *event = button_event(true, kStart);
    return true;
  }
  if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) return false;
  for (const KeyBinding& binding : kKeyBindings) {
    if (event->key.keysym.sym == binding.key) {
      *event = button_event(event->type == SDL_KEYDOWN, binding.button);
      return true;
    }
  }
  return false;
}

}  // namespace pad
