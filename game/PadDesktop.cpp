// The desktop build's pad layer. SDL's queue loses events once it holds 128,
// and a stick sends far more than the one event a pass takes, so pad events
// are never handed on one per pass: every poll drains them and reads the
// pads as they are, and PadEdges tells the control table what changed.
#include "PadDesktop.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Pad.h"
#include "PadComputer.h"
#include "PadEdges.h"
#include "PadKeys.h"
#include "PadRemote.h"
#include "PadUnplugWatch.h"
#include "Runtime.h"

namespace pad::desktop {

Layout layout_for(bool on_sdl12_compat, const char* controllers) {
  const bool asked = controllers && (std::atoi(controllers) != 0 || std::strcmp(controllers, "true") == 0);
  return on_sdl12_compat && asked ? Layout::kController : Layout::kRaw;
}

Uint32 held_buttons(const PadState& state, int index, int count, Layout layout) {
  if (!state.present) return 0;
  const auto down = [&state](Uint8 raw) { return raw < 32 && (state.buttons >> raw & 1u) != 0; };
  const int left_y = state.axes[kAxisLeftY];
  bool up = (state.hat & SDL_HAT_UP) != 0 || left_y < -kStickDeadZone;
  bool dn = (state.hat & SDL_HAT_DOWN) != 0 || left_y > kStickDeadZone;
  Uint32 held = 0;
  if (layout == Layout::kController) {
    up = up || down(kButtonDpadUp);
    dn = dn || down(kButtonDpadDown);
    if (down(kButtonStart)) held |= button_bit(kStart);
  }
  // Pad 0 plays the left bat, pad 1 the right one.
  const bool left_player = index == 0;
  if (up) held |= button_bit(left_player ? kStickUp : kX);
  if (dn) held |= button_bit(left_player ? kStickDown : kY);
  // A single pad is shared: its right stick and Y/A play the right bat.
  if (layout == Layout::kController && count == 1) {
    const int right_y = state.axes[kAxisRightY];
    if (down(kButtonY) || right_y < -kStickDeadZone) held |= button_bit(kX);
    if (down(kButtonA) || right_y > kStickDeadZone) held |= button_bit(kY);
  }
  return held;
}

}  // namespace pad::desktop

namespace {

using pad::desktop::kMaxPads;
using pad::desktop::Layout;
using pad::desktop::PadSource;
using pad::desktop::PadState;
using pad::desktop::UnplugWatch;

// SDL's first two joysticks that open. The handles belong to SDL, which
// closes them at SDL_Quit; the layer then forgets them.
class SdlPads : public PadSource {
 public:
  void open() {
    pads_.clear();
    layout_ = pad::desktop::layout_for(runtime::on_sdl12_compat(),
                                       std::getenv("SDL12COMPAT_USE_GAME_CONTROLLERS"));
    const int available = SDL_NumJoysticks();
    for (int i = 0; i < available && static_cast<int>(pads_.size()) < kMaxPads; ++i) {
      const auto before = pad::desktop::open_character_devices();
      SDL_Joystick* joystick = SDL_JoystickOpen(i);
      if (!joystick) continue;  // listed but not usable: not counted
      const auto after = pad::desktop::open_character_devices();
      pads_.push_back({joystick, i, UnplugWatch::of_new_device(before, after)});
    }
  }

  int count() override {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) pads_.clear();
    return static_cast<int>(pads_.size());
  }

  Layout layout() override { return layout_; }

  int pad_of(int which) override {
    for (size_t i = 0; i < pads_.size(); ++i)
      if (pads_[i].which == which) return static_cast<int>(i);
    return -1;
  }

  PadState read(int index) override {
    OpenPad& pad = pads_[static_cast<size_t>(index)];
    PadState state;
    state.present = !pad.watch.gone();
    const int buttons = SDL_JoystickNumButtons(pad.joystick);
    for (int b = 0; b < buttons && b < 32; ++b)
      if (SDL_JoystickGetButton(pad.joystick, b)) state.buttons |= Uint32{1} << b;
    const int axes = SDL_JoystickNumAxes(pad.joystick);
    for (int a = 0; a < axes && a < pad::desktop::kAxesRead; ++a)
      state.axes[a] = SDL_JoystickGetAxis(pad.joystick, a);
    if (SDL_JoystickNumHats(pad.joystick) > 0) state.hat = SDL_JoystickGetHat(pad.joystick, 0);
    return state;
  }

 private:
  struct OpenPad {
    SDL_Joystick* joystick;
    int which;          // SDL's number for it, as its events carry it
    UnplugWatch watch;  // classic SDL's device for it
  };

  std::vector<OpenPad> pads_;
  Layout layout_ = Layout::kRaw;
};

// The layer's state between polls.
struct Layer {
  SdlPads sdl;
  PadSource* source = &sdl;
  pad::desktop::PadEdges edges;
};

Layer& layer() {
  static Layer instance;
  return instance;
}

// The handheld buttons that a drained button or hat press holds on its own:
// what it stood for even when it is over by the time the pads are read.
// Sticks are left to their state: a flick shorter than a pass means nothing.
Uint32 pressed_by(const SDL_Event& e, PadSource& source, int count) {
  PadState only;
  int which = 0;
  if (e.type == SDL_JOYBUTTONDOWN && e.jbutton.button < 32) {
    only.buttons = Uint32{1} << e.jbutton.button;
    which = e.jbutton.which;
  } else if (e.type == SDL_JOYHATMOTION && e.jhat.hat == 0) {
    only.hat = e.jhat.value;
    which = e.jhat.which;
  } else {
    return 0;
  }
  const int index = source.pad_of(which);
  return index < 0 ? 0 : pad::desktop::held_buttons(only, index, count, source.layout());
}

// Handheld buttons all pads hold now, after draining their queued events;
// `*pressed` gets the buttons that drained presses stood for.
Uint32 pads_held(PadSource& source, Uint32* pressed) {
  *pressed = 0;
  const int count = source.count();
  if (count == 0) return 0;
  SDL_PumpEvents();
  SDL_Event drained[32];
  int n;
  while ((n = SDL_PeepEvents(drained, 32, SDL_GETEVENT, SDL_JOYEVENTMASK)) > 0)
    for (int i = 0; i < n; ++i) *pressed |= pressed_by(drained[i], source, count);
  Uint32 held = 0;
  for (int i = 0; i < count; ++i)
    held |= pad::desktop::held_buttons(source.read(i), i, count, source.layout());
  return held;
}

}  // namespace

void pad::desktop::set_source(PadSource* source) {
  Layer& l = layer();
  l.source = source ? source : &l.sdl;
  l.edges = PadEdges();
}

void pad::open() {
  Layer& l = layer();
  set_claim_hook(nullptr);
  l.sdl.open();
  l.edges = pad::desktop::PadEdges();
}

bool pad::poll_event(SDL_Event* event) {
  Layer& l = layer();
  Uint32 pressed = 0;
  Uint32 held = pads_held(*l.source, &pressed);
  // The computer player, when on, holds its bat's buttons like a pad; the
  // person's pads and keys then play the other bat.
  const bool computer = pad::computer::sides() != pad::computer::Sides::kNone;
  if (computer) {
    held = pad::computer::person_buttons(held) | pad::computer::held_buttons(SDL_GetTicks());
    pressed = pad::computer::person_buttons(pressed);
  }
  // The remote player, when on, holds the right bat's buttons and Start;
  // the person's right-bat buttons then do nothing.
  const bool remote = pad::remote::playing();
  if (remote) {
    held = pad::remote::person_buttons(held) | pad::remote::held_buttons();
    pressed = pad::remote::person_buttons(pressed) | pad::remote::take_pressed();
  }
  pad::desktop::ButtonChange change{};
  switch (l.edges.poll(held, pressed, [event] { return pad::take_queued_event(event); }, &change)) {
    case pad::desktop::Handed::kChange: *event = pad::button_event(change.down, change.button); return true;
    case pad::desktop::Handed::kQueued:
      return (!computer || pad::computer::person_event(event)) && (!remote || pad::remote::person_event(*event));
    case pad::desktop::Handed::kNothing: break;
  }
  return false;
}
