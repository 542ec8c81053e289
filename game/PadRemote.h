// The remote player as one of the desktop pad layer's sources: the guest of
// an online game, whose page tells the host's game which handheld buttons
// the guest holds (set_buttons, between passes). Only X and Y (the right
// bat) and Start are taken; the layer tells the control table their
// changes, one per pass, as it does a pad's and the computer player's.
// While a remote player plays the right bat the person's own right-bat
// buttons (X, Y, L, R, from keys and pads alike) do nothing, and the left
// bat is the person's as ever. The handheld build has no remote player
// (PadRemoteNone.cpp): there nothing plays and set_buttons does nothing.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace pad::remote {

// The variable that puts a remote player in at start: "right", the one side
// it plays; unset or empty, none.
constexpr const char* kSideVariable = "VOLAMO_REMOTE";

// VOLAMO_REMOTE's value (null when unset) into *plays; false, and *plays
// false, for any value but those.
bool side_from(const char* value, bool* plays);

// The one call a game's entry makes before it runs the game: a remote player
// plays the right bat when VOLAMO_REMOTE says so. A value it does not know
// is said on standard error and plays none.
void watch();

// The same, given (tests): true puts a remote player on the right bat,
// holding nothing; false takes it out.
void play(bool on);
// Asked once a poll: inline, a load.
namespace detail {
extern bool on;  // set by play() alone
}  // namespace detail
inline bool playing() { return detail::on; }

// The buttons the remote player holds from now on (bit n for button n):
// X, Y and Start are taken, every other bit ignored. Nothing while no remote
// player plays.
void set_buttons(std::uint32_t buttons);

// The pad layer's calls, once a poll. The buttons the remote player holds,
// and those it pressed since the last call (even if let go again since),
// which that call forgets.
std::uint32_t held_buttons();
std::uint32_t take_pressed();
// The person's buttons without the right bat's: X, Y, L and R dropped.
std::uint32_t person_buttons(std::uint32_t buttons);
// The same for one queued event: false when it is a press or release of
// one of those, which is then dropped. Other events are left as they are.
bool person_event(const SDL_Event& event);

}  // namespace pad::remote
