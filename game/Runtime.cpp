/*
 * Tells the two SDLs apart by one packed number: 1.2.15 gives 1215, below the mark of 1250.
 */
#include "Runtime.h"

namespace runtime {

bool is_sdl12_compat(const SDL_version& version) {
  return SDL_VERSIONNUM(version.major, version.minor, version.patch) >= SDL_VERSIONNUM(1, 2, 50);
}

bool on_sdl12_compat() {
  const SDL_version* linked = SDL_Linked_Version();
  return linked && is_sdl12_compat(*linked);
}

}  // namespace runtime
