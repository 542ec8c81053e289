// The handheld's pad as SDL sees it: joystick 0 with fixed button numbers,
// and the desktop keys that stand in for those buttons.
#pragma once
#include <SDL.h>

namespace pad {

constexpr Uint8 kStickUp = 0;
constexpr Uint8 kStickDown = 4;
constexpr Uint8 kStart = 8;
constexpr Uint8 kL = 10;
constexpr Uint8 kR = 11;
constexpr Uint8 kX = 14;
constexpr Uint8 kY = 15;

struct KeyBinding {
  SDLKey key;
  Uint8 button;
};

// W/S drive the left bat like the stick, Up/Down the right bat like X/Y.
constexpr KeyBinding kKeyBindings[] = {
    {SDLK_w, kStickUp},  {SDLK_s, kStickDown}, {SDLK_UP, kX},       {SDLK_DOWN, kY},
    {SDLK_PAGEUP, kL},   {SDLK_PAGEDOWN, kR},  {SDLK_ESCAPE, kStart}, {SDLK_RETURN, kStart},
};

}  // namespace pad
