// Which SDL 1.2 the process runs on: classic SDL 1.2 (1.2.15, the one the
// game is built against) or sdl12-compat, SDL 1.2's interface on SDL 2,
// which reports patch levels from 50. The window layer asks it before
// toggling fullscreen, the desktop pad layer before reading SDL 2's
// game-controller layout; it knows neither of them.
#pragma once
#include <SDL.h>

namespace runtime {

// True when `version` is one sdl12-compat reports: 1.2.50 or later.
bool is_sdl12_compat(const SDL_version& version);

// True when the SDL linked at run time (SDL_Linked_Version) is sdl12-compat.
bool on_sdl12_compat();

}  // namespace runtime
