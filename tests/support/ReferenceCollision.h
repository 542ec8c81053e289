// For tests and the sprite fuzzer: the pixel-exact collision test as the
// engine made it before frames had masks, kept as the reference that
// pp_collision (which ANDs the frames' masks) must answer as. It locks both
// shown frames and walks the overlap pixel by pixel, each pixel read at its
// frame's own width (by the test kit's reader, not the engine's) and
// compared with its own sprite's colour key. Header only, on the test kit
// and the engine's headers (SpriteAccess reaches the frames).
#pragma once
#include <SDL.h>

#include <algorithm>

#include "Pixels.h"
#include "SpriteAccess.h"
#include "ZKSprite.h"

namespace reference {

// A box in world pixels: left/top inclusive, right/bottom one past.
struct Box {
  long long left, top, right, bottom;
};

// The box of the sprite's frame at its truncated world position, shrunk on
// each side by `mx` and `my` pixels.
inline Box box_of(const ZKSprite& s, long long mx = 0, long long my = 0) {
  const long long x = s.get_x(), y = s.get_y();
  return {x + mx, y + my, x + s.get_width() - mx, y + s.get_height() - my};
}
// Shrunk by a tenth of each size (bb_80_collision's boxes).
inline Box reduced_box_of(const ZKSprite& s) {
  return box_of(s, s.get_width() / 10, s.get_height() / 10);
}
// Equal edges are not separated.
inline bool meet(const Box& a, const Box& b) {
  return !(a.bottom < b.top || b.bottom < a.top || a.right < b.left || b.right < a.left);
}
inline Box overlap(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Both sprites visible, with frames and shown frames that could be made
// (what every collision test asks first).
inline bool can_meet(const ZKSprite& a, const ZKSprite& b) {
  return a.is_visible() && b.is_visible() && a.is_loaded() && b.is_loaded() &&
         zk::SpriteAccess::shown_surface(a) && zk::SpriteAccess::shown_surface(b);
}

// Whether some position of `region` (world pixels, inside both boxes) is
// opaque in both shown frames: both frames locked, the region walked row by
// row, both unlocked again.
inline bool pixels_meet_in(const ZKSprite& a, const ZKSprite& b, const Box& region) {
  SDL_Surface* fa = zk::SpriteAccess::shown_surface(a);
  SDL_Surface* fb = zk::SpriteAccess::shown_surface(b);
  if (!fa || !fb) return false;
  // Run-length accelerated frames have readable pixels only while locked.
  SDL_LockSurface(fa);
  SDL_LockSurface(fb);
  bool hit = false;
  const long long rows = region.bottom - region.top, cols = region.right - region.left;
  if (fa->pixels && fb->pixels && rows > 0 && cols > 0) {
    const Box ab = box_of(a), bb = box_of(b);
    const int abytes = fa->format->BytesPerPixel, bbytes = fb->format->BytesPerPixel;
    const Uint8* sa = static_cast<const Uint8*>(fa->pixels) + (region.top - ab.top) * fa->pitch +
                      (region.left - ab.left) * abytes;
    const Uint8* sb = static_cast<const Uint8*>(fb->pixels) + (region.top - bb.top) * fb->pitch +
                      (region.left - bb.left) * bbytes;
    for (long long r = 0; r < rows && !hit; ++r) {
      const Uint8* pa = sa + r * fa->pitch;
      const Uint8* pb = sb + r * fb->pitch;
      for (long long c = 0; c < cols; ++c, pa += abytes, pb += bbytes) {
        if (pixel_value(pa, abytes) != a.get_colour_key() &&
            pixel_value(pb, bbytes) != b.get_colour_key()) {
          hit = true;
          break;
        }
      }
    }
  }
  SDL_UnlockSurface(fa);
  SDL_UnlockSurface(fb);
  return hit;
}

// pp_collision as it was: the box test, then the walk over the overlap.
inline bool pp_collision(const ZKSprite& a, const ZKSprite& b) {
  if (!can_meet(a, b) || !meet(box_of(a), box_of(b))) return false;
  return pixels_meet_in(a, b, overlap(box_of(a), box_of(b)));
}

// The engine's mask test over `region` (world pixels, inside both boxes):
// what pp_collision does over the boxes' overlap, asked of any part of it.
inline bool masks_meet_in(const ZKSprite& a, const ZKSprite& b, const Box& region) {
  return zk::SpriteAccess::masks_meet_in(a, b, region.left, region.top, region.right,
                                         region.bottom);
}

}  // namespace reference
