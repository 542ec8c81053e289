#include "Pad.h"

#include "Window.h"

#if VOLAMO_DESKTOP_PADS
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#endif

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

// One event from SDL's queue: the window layer's first, then translated.
bool take_queued_event(SDL_Event* event) {
  if (!SDL_PollEvent(event)) return false;
  if (window_handle_event(*event)) return false;
  pad_translate(event);
  return true;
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

#if !VOLAMO_DESKTOP_PADS

// The handheld's pad is joystick 0; its button events already carry the
// numbers the control table reads.
void pad_open() { SDL_JoystickOpen(0); }

bool pad_poll_event(SDL_Event* event) {
  window_poll();
  return take_queued_event(event);
}

#else

namespace pad::desktop {

Uint32 held_buttons(const PadState& state, int index, int count, Layout layout) {
  if (!state.present) return 0;
  const auto bit = [](Uint8 button) { return Uint32{1} << button; };
  const auto down = [&state](Uint8 raw) { return raw < 32 && (state.buttons >> raw & 1u) != 0; };
  const int left_y = state.axes[kAxisLeftY];
  bool up = (state.hat & SDL_HAT_UP) != 0 || left_y < -kStickDeadZone;
  bool dn = (state.hat & SDL_HAT_DOWN) != 0 || left_y > kStickDeadZone;
  Uint32 held = 0;
  if (layout == Layout::kController) {
    up = up || down(kButtonDpadUp);
    dn = dn || down(kButtonDpadDown);
    if (down(kButtonStart)) held |= bit(kStart);
  }
  // Pad 0 plays the left bat, pad 1 the right one.
  const bool left_player = index == 0;
  if (up) held |= bit(left_player ? kStickUp : kX);
  if (dn) held |= bit(left_player ? kStickDown : kY);
  // A single pad is shared: its right stick and Y/A play the right bat.
  if (layout == Layout::kController && count == 1) {
    const int right_y = state.axes[kAxisRightY];
    if (down(kButtonY) || right_y < -kStickDeadZone) held |= bit(kX);
    if (down(kButtonA) || right_y > kStickDeadZone) held |= bit(kY);
  }
  return held;
}

}  // namespace pad::desktop

namespace {

using pad::desktop::kMaxPads;
using pad::desktop::Layout;
using pad::desktop::PadSource;
using pad::desktop::PadState;

// Classic SDL 1.2 keeps reading an unplugged pad's device and reports its
// last state for ever. The layer finds the descriptor SDL opened for the pad
// and treats the pad as gone once the device hangs up or the descriptor is
// no longer that device. (sdl12-compat reads a gone pad as all released.)
class DeviceWatch {
 public:
  // Character devices open now, as (descriptor, device) pairs.
  static std::vector<DeviceWatch> open_devices() {
    std::vector<DeviceWatch> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return found;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      struct stat st;
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == own) continue;
      if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) found.push_back(DeviceWatch(fd, st));
    }
    closedir(dir);
    return found;
  }

  // The one device in `after` that `before` lacks; a watch of nothing otherwise.
  static DeviceWatch opened_between(const std::vector<DeviceWatch>& before,
                                    const std::vector<DeviceWatch>& after) {
    DeviceWatch result;
    int added = 0;
    for (const DeviceWatch& a : after) {
      bool old = false;
      for (const DeviceWatch& b : before) old = old || a.same(b);
      if (!old) {
        result = a;
        ++added;
      }
    }
    return added == 1 ? result : DeviceWatch();
  }

  // True once the watched device has hung up or its descriptor was closed.
  bool gone() {
    if (gone_ || fd_ < 0) return gone_;
    struct stat st;
    pollfd p = {fd_, POLLIN, 0};
    if (fstat(fd_, &st) != 0 || st.st_rdev != rdev_ || st.st_ino != ino_ ||
        (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)) {
      fd_ = -1;
      gone_ = true;
    }
    return gone_;
  }

 private:
  DeviceWatch() = default;
  DeviceWatch(int fd, const struct stat& st) : fd_(fd), rdev_(st.st_rdev), ino_(st.st_ino) {}
  bool same(const DeviceWatch& o) const { return fd_ == o.fd_ && rdev_ == o.rdev_ && ino_ == o.ino_; }

  int fd_ = -1;
  dev_t rdev_ = 0;
  ino_t ino_ = 0;
  bool gone_ = false;
};

// SDL's first two joysticks. The handles belong to SDL, which closes them
// at SDL_Quit; the layer then forgets them.
class SdlPads : public PadSource {
 public:
  void open() {
    joysticks_.clear();
    devices_.clear();
    watches_.clear();
    layout_ = runtime_layout();
    const int available = SDL_NumJoysticks();
    for (int i = 0; i < available && static_cast<int>(joysticks_.size()) < kMaxPads; ++i) {
      const std::vector<DeviceWatch> before = DeviceWatch::open_devices();
      SDL_Joystick* joystick = SDL_JoystickOpen(i);
      if (!joystick) continue;
      joysticks_.push_back(joystick);
      devices_.push_back(i);
      watches_.push_back(DeviceWatch::opened_between(before, DeviceWatch::open_devices()));
    }
  }

  int count() override {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
      joysticks_.clear();
      devices_.clear();
      watches_.clear();
    }
    return static_cast<int>(joysticks_.size());
  }

  Layout layout() override { return layout_; }

  int pad_of(int which) override {
    for (size_t i = 0; i < devices_.size(); ++i)
      if (devices_[i] == which) return static_cast<int>(i);
    return -1;
  }

  PadState read(int index) override {
    PadState state;
    SDL_Joystick* joystick = joysticks_[static_cast<size_t>(index)];
    state.present = !watches_[static_cast<size_t>(index)].gone();
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons && b < 32; ++b)
      if (SDL_JoystickGetButton(joystick, b)) state.buttons |= Uint32{1} << b;
    const int axes = SDL_JoystickNumAxes(joystick);
    for (int a = 0; a < axes && a < pad::desktop::kAxesRead; ++a)
      state.axes[a] = SDL_JoystickGetAxis(joystick, a);
    if (SDL_JoystickNumHats(joystick) > 0) state.hat = SDL_JoystickGetHat(joystick, 0);
    return state;
  }

 private:
  // Game-controller numbers only where SDL 2 gives them: sdl12-compat
  // (reports 1.2.50 or later) in its game-controller mode.
  static Layout runtime_layout() {
    const char* mode = std::getenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
    const bool controllers = mode && (std::atoi(mode) != 0 || std::strcmp(mode, "true") == 0);
    return running_on_sdl12_compat() && controllers ? Layout::kController : Layout::kRaw;
  }

  std::vector<SDL_Joystick*> joysticks_;
  std::vector<int> devices_;          // SDL's number of each, as its events carry it
  std::vector<DeviceWatch> watches_;  // one per joystick
  Layout layout_ = Layout::kRaw;
};

// The layer's state between polls.
struct Layer {
  SdlPads sdl;
  PadSource* source = &sdl;
  Uint32 reported = 0;     // handheld buttons the control table was told are down
  Uint32 taps = 0;         // pressed and let go between two reads, not yet told
  bool edge_last = false;  // the last poll handed on a pad change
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

// Handheld buttons all pads hold now. SDL's queue loses events once it holds
// 128, so pad events are not handed on one per pass: they are drained here
// every poll, and the pads are read as they are. `*pressed` gets the buttons
// that drained presses stood for.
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

// One change between what the pads hold and what the control table was
// told, as a button event: releases first. False when they agree.
bool next_change(Layer& l, Uint32 held, SDL_Event* event) {
  const Uint32 released = l.reported & ~held;
  const Uint32 pressed = held & ~l.reported;
  const Uint32 changes = released ? released : pressed;
  if (!changes) return false;
  Uint8 button = 0;
  while (!(changes >> button & 1u)) ++button;
  make_button_event(event, released ? SDL_JOYBUTTONUP : SDL_JOYBUTTONDOWN, button);
  l.reported ^= Uint32{1} << button;
  return true;
}

}  // namespace

void pad::desktop::set_source(PadSource* source) {
  Layer& l = layer();
  l.source = source ? source : &l.sdl;
  l.reported = 0;
  l.taps = 0;
  l.edge_last = false;
}

void pad_open() {
  Layer& l = layer();
  l.sdl.open();
  l.reported = 0;
  l.taps = 0;
  l.edge_last = false;
}

bool pad_poll_event(SDL_Event* event) {
  window_poll();
  Layer& l = layer();
  Uint32 pressed = 0;
  const Uint32 now = pads_held(*l.source, &pressed);
  // A press already let go (inside one pass, or during the pause after a
  // point) is told as pressed now and released at a later poll.
  l.taps |= pressed & ~now & ~l.reported;
  const Uint32 held = now | l.taps;
  // Pad changes and queued events take turns, so neither waits more than a pass.
  const bool queue_first = l.edge_last;
  l.edge_last = false;
  bool changed = false;
  if (!queue_first) changed = next_change(l, held, event);
  if (!changed && take_queued_event(event)) return true;
  if (!changed && queue_first) changed = next_change(l, held, event);
  l.taps &= ~l.reported;  // a tap once told down is released like any other
  if (changed) l.edge_last = true;
  return changed;
}

#endif
