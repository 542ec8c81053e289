#include "Window.h"

#include <cstdlib>
#include <cstring>

#include "Runtime.h"

namespace window {

namespace {

// The key events that belong to the window; Return without Alt is Start.
bool is_fullscreen_key(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  const SDL_keysym& key = event.key.keysym;
  return key.sym == SDLK_F11 || (key.sym == SDLK_RETURN && (key.mod & KMOD_ALT) != 0);
}

// Toggles the display surface between window and fullscreen, on
// sdl12-compat only; nothing before a video mode is set.
void toggle_fullscreen() {
  if (!runtime::on_sdl12_compat()) return;
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen) SDL_WM_ToggleFullScreen(screen);
}

}  // namespace

bool handle_event(const SDL_Event& event) {
  if (!is_fullscreen_key(event)) return false;
  if (event.type == SDL_KEYDOWN) toggle_fullscreen();
  return true;
}

void apply_start_request() {
  const char* request = std::getenv(kFullscreenVariable);
  if (!request || std::strcmp(request, "1") != 0) return;
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen && (screen->flags & SDL_FULLSCREEN) == 0) toggle_fullscreen();
}

}  // namespace window
