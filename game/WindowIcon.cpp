#include "WindowIcon.h"

#include <SDL.h>

#include <cstring>

#include "ZKSurface.h"
#include "WindowIconPixels.h"  // generated into the build tree

namespace game {

void set_window_icon() {
  // 24-bit R, G, B bytes in memory order whatever the machine's byte order;
  // the mask says which pixels are shown.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  constexpr Uint32 kR = 0x0000ff, kG = 0x00ff00, kB = 0xff0000;
#else
  constexpr Uint32 kR = 0xff0000, kG = 0x00ff00, kB = 0x0000ff;
#endif
  zk::SurfacePtr surface(SDL_CreateRGBSurface(SDL_SWSURFACE, icon::kSize, icon::kSize, 24, kR, kG, kB, 0));
  if (!surface) return;  // a window without its icon is no failure
  const int row = icon::kSize * 3;
  for (int y = 0; y < icon::kSize; ++y) {
    std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch, icon::kRgb + y * row,
                static_cast<std::size_t>(row));
  }
  // SDL takes a mutable mask but only reads it; both runtimes copy what they
  // need, so the surface goes at once.
  Uint8 mask[sizeof icon::kMask];
  std::memcpy(mask, icon::kMask, sizeof mask);
  SDL_WM_SetIcon(surface.get(), mask);
}

}  // namespace game
