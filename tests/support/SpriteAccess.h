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
};

}  // namespace zk
