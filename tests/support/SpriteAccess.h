// For tests: a look at what a sprite holds (ZKSprite befriends this), to
// watch lifetimes and sharing. Header only; the engine knows it by name alone.
#pragma once
#include <SDL.h>

#include <memory>

#include "ZKFrames.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace zk {

struct SpriteAccess {
  // The shown frame's surface, found (and cut) now if it was not yet; null
  // without frames.
  static SDL_Surface* shown_surface(const ZKSprite& s) { return s.shown_surface(); }
  // The frame set the sprite draws from, found now if it was not yet; null
  // without frames.
  static std::shared_ptr<FrameSet> frames(const ZKSprite& s) {
    s.shown_surface();
    return s.frames.set;
  }
  static std::shared_ptr<ZKSheet> sheet(const ZKSprite& s) { return s.frames.sheet; }
  // The shown frame's mask (FrameSet::mask), found and cut now if it was not
  // yet; null without frames.
  static const Uint8* mask(const ZKSprite& s) { return s.shown_mask(); }
  // The masks of both shown frames ANDed over the region from (left, top) to
  // (right, bottom), one past, in world pixels: it must lie inside both
  // boxes. pp_collision asks this of the boxes' overlap.
  static bool masks_meet_in(const ZKSprite& a, const ZKSprite& b, long long left, long long top,
                            long long right, long long bottom) {
    return a.masks_meet(&b, {left, top, right, bottom});
  }
};

}  // namespace zk
