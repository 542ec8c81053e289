// The handheld build's remote player: there is none. The handheld plays no
// online game; its pad layer (PadHandheld.cpp) reads joystick 0 alone.
#include "PadRemote.h"

namespace pad::remote {

bool side_from(const char* value, bool* plays) {
  *plays = false;
  return !value || !*value;
}
void watch() {}
bool detail::on = false;  // never set
void play(bool) {}
void set_buttons(std::uint32_t) {}
std::uint32_t held_buttons() { return 0; }
std::uint32_t take_pressed() { return 0; }
std::uint32_t person_buttons(std::uint32_t buttons) { return buttons; }
bool person_event(const SDL_Event&) { return true; }

}  // namespace pad::remote
