// Surface ownership and image loading shared by the sprite and font engines.
#pragma once
#include <SDL.h>
#include <memory>

namespace zk {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// An owned SDL surface, freed with SDL_FreeSurface.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Loads a BMP file and converts it to the display surface's format; the
// surface as loaded is freed at once. Null (with SDL's error set) when the
// file cannot be opened or decoded, or when no video mode is set.
inline SurfacePtr load_display_image(const char* path) {
  if (!path) return nullptr;
  SDL_RWops* rw = SDL_RWFromFile(path, "rb");
  if (!rw) return nullptr;
  SurfacePtr loaded(SDL_LoadBMP_RW(rw, 1));  // closes the stream
  if (!loaded || !SDL_GetVideoSurface()) return nullptr;
  return SurfacePtr(SDL_DisplayFormat(loaded.get()));
}

}  // namespace zk
