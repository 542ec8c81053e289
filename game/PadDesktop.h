// The desktop build's pads: up to two gamepads read as state each poll and
// turned into the handheld's buttons (PadButtons.h has the layouts), their
// changes told through PadEdges. Tests put stand-in pads in SDL's place.
#pragma once
#include <SDL.h>

#include "PadButtons.h"

namespace pad::desktop {

// Which button and axis numbers a pad's inputs have.
enum class Layout {
  kController,  // SDL 2's game-controller numbers (PadButtons.h)
  kRaw,         // the pad's own numbers: only hat 0 and axis 1 are known
};

// The layout pads have: game-controller numbers only where SDL 2 gives them,
// on sdl12-compat with its SDL12COMPAT_USE_GAME_CONTROLLERS variable
// (`controllers`, null when unset) a number other than 0, or "true".
Layout layout_for(bool on_sdl12_compat, const char* controllers);

// One pad's inputs at one moment.
struct PadState {
  bool present = true;                  // false once the pad is unplugged
  Uint32 buttons = 0;                   // bit n: raw button n is down
  Sint16 axes[kAxesRead] = {0, 0, 0, 0};
  Uint8 hat = SDL_HAT_CENTERED;         // hat 0
};

// The handheld buttons (bit 1u << button number) that pad `index` of
// `count` open pads holds down in `state`.
Uint32 held_buttons(const PadState& state, int index, int count, Layout layout);

// Where the pad layer reads its pads. Each poll pumps SDL's events first, so
// SDL's joysticks are read as they are at that moment.
class PadSource {
 public:
  virtual ~PadSource() = default;
  virtual int count() = 0;  // pads open, 0 to kMaxPads
  virtual Layout layout() = 0;
  virtual PadState read(int index) = 0;
  // The pad (0 to count() - 1) whose events carry SDL joystick number
  // `which`, or -1.
  virtual int pad_of(int which) { return which < count() ? which : -1; }
};

// Tests put a stand-in in place of SDL's joysticks; nullptr gives them back.
// Either way the layer starts again with nothing held.
void set_source(PadSource* source);

}  // namespace pad::desktop
