// The web build's unplug watch: a browser's pads reach the game through
// sdl12-compat, which reads a gone pad as all released, and there is no
// /proc to look in. Every watch is a watch of nothing.
#include "PadUnplugWatch.h"

namespace pad::desktop {

std::vector<OpenDevice> open_character_devices() { return {}; }

void set_descriptor_folder(const char*) {}

UnplugWatch UnplugWatch::of_new_device(const std::vector<OpenDevice>&, const std::vector<OpenDevice>&) {
  return UnplugWatch();
}

bool UnplugWatch::gone() { return gone_; }

}  // namespace pad::desktop
