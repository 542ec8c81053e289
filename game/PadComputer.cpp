/*
 * Turns computer players' decisions into masks of handheld buttons and moves the person's buttons
 * to the bat left over. Setup goes through play(), which watch() calls with the environment's
 * choices; it fills one static Source and the side setting. After that, held_buttons() asks each
 * player for a direction, while person_buttons() remaps masks by the side setting alone and
 * person_event() applies that same mapping to a single queued event.
 */
#include "PadComputer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "Computer.h"
#include "PadButtons.h"

namespace pad::computer {

namespace {

// What plays: the game's view it reads (owned by the game) and a player for
// each side the computer has.
struct Source {
  const game::ShownPlaces* shown = nullptr;
  // Engaged only by play(), and only after shown is set, so an engaged player implies a view that
  // can be dereferenced.
  std::optional<::computer::Player> left, right;
};

Source& source() {
  static Source instance;
  return instance;
}

// The buttons a player's answer holds: up or down of its bat.
std::uint32_t buttons_for(int direction, Uint8 up, Uint8 down) {
  return direction < 0 ? button_bit(up) : direction > 0 ? button_bit(down) : 0;
}

}  // namespace

bool sides_from(const char* value, Sides* sides) {
  *sides = Sides::kNone;
  if (!value || !*value) return true;
  const struct {
    const char* name;
    Sides sides;
  } names[] = {{"left", Sides::kLeft}, {"right", Sides::kRight}, {"both", Sides::kBoth}};
  for (const auto& n : names) {
    if (std::strcmp(value, n.name) == 0) {
      *sides = n.sides;
      return true;
    }
  }
  return false;
}

Sides detail::sides = Sides::kNone;

void play(Sides sides, const game::ShownPlaces* shown, std::uint32_t seed) {
  Source& s = source();
  // Starting from a fresh Source drops earlier players and their view, so a stop or a change of
  // sides leaves no old player deciding.
  s = Source();
  detail::sides = Sides::kNone;
  if (sides == Sides::kNone || !shown) return;
  detail::sides = sides;
  s.shown = shown;
  // Each side its own sequence: the right one's seed is the left one's
  // turned, so both sides from one seed never play in step.
  if (sides == Sides::kLeft || sides == Sides::kBoth) s.left.emplace(::computer::Side::kLeft, seed);
  if (sides == Sides::kRight || sides == Sides::kBoth)
    s.right.emplace(::computer::Side::kRight, seed ^ 0x5bd1e995u);
}

void watch(const game::ShownPlaces* shown) {
  const char* value = std::getenv(kSidesVariable);
  Sides sides;
  // A null value counts as valid, so the message below always has a string to print.
  if (!sides_from(value, &sides))
    std::fprintf(stderr, "volamo: %s is left, right or both, not '%s': two players\n", kSidesVariable, value);
  std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
  if (const char* given = std::getenv(kSeedVariable); given && *given)
    seed = static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
  play(sides, shown, seed);
}


std::uint32_t held_buttons(Uint32 now_ms) {
  Source& s = source();
  std::uint32_t held = 0;
  if (s.left) held |= buttons_for(s.left->decide(*s.shown, now_ms), kStickUp, kStickDown);
  if (s.right) held |= buttons_for(s.right->decide(*s.shown, now_ms), kX, kY);
  return held;
}

std::uint32_t person_buttons(std::uint32_t buttons) {
  switch (detail::sides) {
    case Sides::kNone: return buttons;
    case Sides::kRight: {
      // The moved bits are worked out before the right bat's are cleared: X (bit 14) comes out as
      // stick up (bit 0), merged with any stick bits already held.
      const std::uint32_t moved = (buttons & button_bit(kX) ? button_bit(kStickUp) : 0) |
                                  (buttons & button_bit(kY) ? button_bit(kStickDown) : 0);
      return (buttons & ~kRightBatButtons) | moved;
    }
    case Sides::kLeft: {
      const std::uint32_t moved = (buttons & button_bit(kStickUp) ? button_bit(kX) : 0) |
                                  (buttons & button_bit(kStickDown) ? button_bit(kY) : 0);
      return (buttons & ~kLeftBatButtons) | moved;
    }
    case Sides::kBoth: return buttons & ~(kLeftBatButtons | kRightBatButtons);
  }
  return buttons;
}

bool person_event(SDL_Event* event) {
  if (event->type != SDL_JOYBUTTONDOWN && event->type != SDL_JOYBUTTONUP) return true;
  const Uint8 button = event->jbutton.button;
  // Shifting a 32-bit mask by 32 or more is undefined, so this test must precede button_bit().
  if (button >= 32) return true;  // no handheld button
  const std::uint32_t moved = person_buttons(button_bit(button));
  if (moved == button_bit(button)) return true;
  if (moved == 0) return false;
  // One button maps to at most one bit, and zero has already returned, so the scan ends. With the
  // computer on the right, button 15 (Y) gives bit 4, stick down; press and release map alike.
  Uint8 to = 0;
  while (!(moved >> to & 1u)) ++to;
  event->jbutton.button = to;
  return true;
}

}  // namespace pad::computer
