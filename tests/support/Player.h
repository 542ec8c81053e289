// A scripted player for whole-game tests: holds the control that moves a bat
// toward the ball, releasing the other one first, by pushing input events.
#pragma once
#include <SDL.h>

#include "Events.h"
#include "ZKSprite.h"

class Player {
 public:
  // A control's press and release events.
  struct Control {
    SDL_Event press, release;
  };
  Player(Control up, Control down) : up_(up), down_(down) {}

  // Through joystick 0's buttons, as the handheld's pad sends them.
  static Player on_pad(Uint8 up, Uint8 down) {
    return Player(pad_control(up), pad_control(down));
  }
  // Through the desktop's keys, which the pad layer translates.
  static Player on_keys(SDLKey up, SDLKey down) {
    return Player(key_control(up), key_control(down));
  }

  // Steers `bat` toward `ball` while `playing`, and lets go otherwise: holds
  // up or down while the centres are more than 4 pixels apart.
  void follow(const ZKSprite& bat, const ZKSprite& ball, bool playing) {
    const float gap = (ball.world_y + ball.get_height() / 2.0f) -
                      (bat.world_y + bat.get_height() / 2.0f);
    const int want = !playing ? 0 : gap > 4 ? 1 : gap < -4 ? -1 : 0;
    if (want == held_) return;
    if (held_ != 0) push((held_ < 0 ? up_ : down_).release);
    if (want != 0) push((want < 0 ? up_ : down_).press);
    held_ = want;
  }

 private:
  static Control pad_control(Uint8 button) {
    return {test_events::joy_button(SDL_JOYBUTTONDOWN, button),
            test_events::joy_button(SDL_JOYBUTTONUP, button)};
  }
  static Control key_control(SDLKey key) {
    return {test_events::key(SDL_KEYDOWN, key), test_events::key(SDL_KEYUP, key)};
  }
  static void push(SDL_Event e) { SDL_PushEvent(&e); }

  Control up_, down_;
  int held_ = 0;  // -1 up held, 1 down held, 0 nothing
};
