// The handheld's pad as SDL sees it: joystick 0 with fixed button numbers,
// the desktop keys that stand in for those buttons, and the desktop gamepads'
// layouts that the pad layer turns into them.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace pad {

constexpr Uint8 kStickUp = 0;
constexpr Uint8 kStickDown = 4;
constexpr Uint8 kStart = 8;
constexpr Uint8 kL = 10;
constexpr Uint8 kR = 11;
constexpr Uint8 kX = 14;
constexpr Uint8 kY = 15;

// A set of handheld buttons, as the pad layer's sources hold them: bit n for
// button n (every handheld button is below 32).
constexpr std::uint32_t button_bit(Uint8 button) { return std::uint32_t{1} << button; }

// Each bat's buttons in such a set: the stick moves the left bat; X and Y
// move the right one, and L and R (whose releases stop it) belong to it too.
constexpr std::uint32_t kLeftBatButtons = button_bit(kStickUp) | button_bit(kStickDown);
constexpr std::uint32_t kRightBatButtons = button_bit(kX) | button_bit(kY) | button_bit(kL) | button_bit(kR);

struct KeyBinding {
  SDLKey key;
  Uint8 button;
};

// W/S drive the left bat like the stick, Up/Down the right bat like X/Y.
constexpr KeyBinding kKeyBindings[] = {
    {SDLK_w, kStickUp},  {SDLK_s, kStickDown}, {SDLK_UP, kX},       {SDLK_DOWN, kY},
    {SDLK_PAGEUP, kL},   {SDLK_PAGEDOWN, kR},  {SDLK_ESCAPE, kStart}, {SDLK_RETURN, kStart},
};

// Desktop gamepads. At most two are opened: pad 0 plays the left bat, pad 1
// the right bat; a single pad plays both, as the handheld is shared.
namespace desktop {

constexpr int kMaxPads = 2;

// Game-controller layout: every pad in SDL 2's controller database, as
// sdl12-compat presents it with SDL12COMPAT_USE_GAME_CONTROLLERS=1.
constexpr Uint8 kButtonA = 0;  // a single pad's right bat down
constexpr Uint8 kButtonB = 1;
constexpr Uint8 kButtonX = 2;
constexpr Uint8 kButtonY = 3;  // a single pad's right bat up
constexpr Uint8 kButtonBack = 4;
constexpr Uint8 kButtonGuide = 5;
constexpr Uint8 kButtonStart = 6;
constexpr Uint8 kButtonDpadUp = 11;
constexpr Uint8 kButtonDpadDown = 12;
constexpr int kAxisLeftY = 1;   // also the raw layout's common vertical axis
constexpr int kAxisRightY = 3;  // a single pad's right bat
constexpr int kAxesRead = 4;    // axes 0..3 are all a layout names

// A stick moves a bat only when its axis is more than this far from centre
// (axis values run from -32768 to 32767; negative is up).
constexpr int kStickDeadZone = 8000;

}  // namespace desktop
}  // namespace pad
