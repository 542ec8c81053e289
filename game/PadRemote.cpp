/*
 * Holds the remote player's buttons between set_buttons and the pad layer's polls. watch reads the
 * variable and play switches the player on or off; set_buttons then updates the one shared Source,
 * which held_buttons and take_pressed read. person_buttons and person_event filter without looking
 * at whether a remote player plays, so that check is the caller's.
 */
#include "PadRemote.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PadButtons.h"

namespace pad::remote {

namespace {

constexpr std::uint32_t kTaken = button_bit(kX) | button_bit(kY) | button_bit(kStart);

struct Source {
  std::uint32_t held = 0;
  std::uint32_t pressed = 0;  // pressed since the layer last took them
};

Source& source() {
  static Source instance;
  return instance;
}

}  // namespace

bool detail::on = false;

bool side_from(const char* value, bool* plays) {
  *plays = false;
  if (!value || !*value) return true;
  if (std::strcmp(value, "right") != 0) return false;
  *plays = true;
  return true;
}

void watch() {
  const char* value = std::getenv(kSideVariable);
  bool on;
  if (!side_from(value, &on))
    std::fprintf(stderr, "volamo: %s is right or unset, not '%s': no remote player\n", kSideVariable, value);
  play(on);
}

void play(bool on) {
  source() = Source();
  detail::on = on;
}

void set_buttons(std::uint32_t buttons) {
  Source& s = source();
  if (!detail::on) return;
  buttons &= kTaken;
  // Only bits that were up before count as new: with X held, a report of X and Y adds Y alone.
  s.pressed |= buttons & ~s.held;
  s.held = buttons;
}

std::uint32_t held_buttons() { return source().held; }

std::uint32_t take_pressed() {
  const std::uint32_t pressed = source().pressed;
  source().pressed = 0;
  return pressed;
}

std::uint32_t person_buttons(std::uint32_t buttons) { return buttons & ~kRightBatButtons; }

bool person_event(const SDL_Event& event) {
  if (event.type != SDL_JOYBUTTONDOWN && event.type != SDL_JOYBUTTONUP) return true;
  const Uint8 button = event.jbutton.button;
  // Buttons from 32 up have no bit in a 32-bit mask, so they pass before button_bit is asked.
  return button >= 32 || (kRightBatButtons & button_bit(button)) == 0;
}

}  // namespace pad::remote
