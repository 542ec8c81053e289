// Surfaces made the way the sprite engine makes a frame, for the benchmark
// floors: the image in the display format, copied onto a fresh display-format
// surface without per-surface alpha, black colour-keyed with run-length acceleration, and blitted once so
// that the run-length encoding is really in place (SDL encodes on first blit).
#pragma once
#include <SDL.h>

#include "ZKSurface.h"

namespace bench {

// The whole image `path` (relative to the working directory) as one frame.
// Null when the file cannot be loaded or no video mode is set.
inline zk::SurfacePtr make_frame_surface(const char* path) {
  SDL_Surface* display = SDL_GetVideoSurface();
  zk::SurfacePtr sheet = zk::load_display_image(path);
  if (!sheet || !display) return nullptr;
  zk::SurfacePtr temporary(SDL_CreateRGBSurface(display->flags, sheet->w, sheet->h,
                                                display->format->BitsPerPixel, 0x000000FF,
                                                0x0000FF00, 0x00FF0000, 0xFF000000));
  if (!temporary) return nullptr;
  zk::SurfacePtr frame(SDL_DisplayFormat(temporary.get()));
  if (!frame) return nullptr;
  SDL_SetAlpha(frame.get(), 0, SDL_ALPHA_OPAQUE);
  SDL_Rect at = {0, 0, 0, 0};
  SDL_UpperBlit(sheet.get(), nullptr, frame.get(), &at);
  SDL_SetColorKey(frame.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(display->format, 0, 0, 0));
  SDL_Rect onto = {0, 0, 0, 0};
  SDL_UpperBlit(frame.get(), nullptr, display, &onto);  // encodes
  return frame;
}

// True on classic SDL 1.2 (1.2.15 and older); sdl12-compat reports 1.2.50 up.
inline bool classic_sdl() {
  const SDL_version* v = SDL_Linked_Version();
  return v->major == 1 && v->minor == 2 && v->patch < 50;
}

}  // namespace bench
