// The computer player as one of the desktop pad layer's sources: like a
// gamepad, it holds handheld buttons (the stick for the left bat, X and Y
// for the right bat), and the layer tells the control table their changes,
// one per pass, as it does a pad's. With the computer on one side the
// person's keys and pads all move the other bat. The handheld build has no
// computer player: there watch() does nothing.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "ShownPlaces.h"

namespace pad::computer {

// The sides the computer plays. VOLAMO_COMPUTER names them: "left",
// "right" or "both" (a demonstration until Start); unset or empty, none.
enum class Sides { kNone, kLeft, kRight, kBoth };
constexpr const char* kSidesVariable = "VOLAMO_COMPUTER";
// A number that seeds its choices, for tests; unset, the time does.
constexpr const char* kSeedVariable = "VOLAMO_COMPUTER_SEED";

// VOLAMO_COMPUTER's value (null when unset) into *sides; false, and *sides
// none, for any other value.
bool sides_from(const char* value, Sides* sides);

// The one call a game's entry makes before it runs the game: the computer
// plays the sides VOLAMO_COMPUTER names from `shown`, the game's view of its
// last picture, which must outlive the game. A value it does not know is
// said on standard error and plays none.
void watch(const game::ShownPlaces* shown);

// The same with the sides and seed given (tests, benchmarks); Sides::kNone
// or a null `shown` stops it.
void play(Sides sides, const game::ShownPlaces* shown, std::uint32_t seed);

// Asked once a poll: inline, a load.
namespace detail {
extern Sides sides;  // set by play() alone
}  // namespace detail
inline Sides sides() { return detail::sides; }

// The pad layer's calls, once a poll. The handheld buttons (bit n for
// button n) the computer holds at tick `now_ms`.
std::uint32_t held_buttons(Uint32 now_ms);
// The person's buttons moved to the person's side: with the computer on
// the right, X and Y become the stick and L and R are dropped; on the left,
// the stick becomes X and Y; on both sides every bat button is dropped.
std::uint32_t person_buttons(std::uint32_t buttons);
// The same for one queued event, in place; false when it was a button
// event that is dropped. Other events are left as they are.
bool person_event(SDL_Event* event);

}  // namespace pad::computer
