// The desktop's stand-in for the handheld's pad: bound keys become joystick 0
// button events and a quit request (window close, SIGINT, SIGTERM) becomes a
// Start press, so the game sees only what the handheld would send. The
// desktop build (VOLAMO_DESKTOP_PADS) also turns up to two gamepads into the
// handheld's buttons; the handheld build passes joystick 0's raw buttons on.
#pragma once
#include <SDL.h>

#include "PadButtons.h"

#ifndef VOLAMO_DESKTOP_PADS
#define VOLAMO_DESKTOP_PADS 1
#endif

// Opens the pads; call after every SDL_Init with the joystick subsystem.
// Handheld build: joystick 0. Desktop build: the first two joysticks.
void pad_open();

// Takes at most one event into *event, translated as above; every other
// event is passed on unchanged. False when there is nothing to hand on this
// pass (an empty queue, or an event the pad or window layer used up).
bool pad_poll_event(SDL_Event* event);

// The key and quit translation alone, in place: true when the event was rewritten.
bool pad_translate(SDL_Event* event);

#if VOLAMO_DESKTOP_PADS
namespace pad::desktop {

// Which button and axis numbers a pad's inputs have.
enum class Layout {
  kController,  // SDL 2's game-controller numbers (PadButtons.h)
  kRaw,         // the pad's own numbers: only hat 0 and axis 1 are known
};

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
#endif
