#include "Repaint.h"

#include <algorithm>

namespace game {

namespace {

int right_of(const SDL_Rect& r) { return r.x + r.w; }
int bottom_of(const SDL_Rect& r) { return r.y + r.h; }

SDL_Rect bounding_box(const SDL_Rect& a, const SDL_Rect& b) {
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {static_cast<Sint16>(x), static_cast<Sint16>(y),
          static_cast<Uint16>(std::max(right_of(a), right_of(b)) - x),
          static_cast<Uint16>(std::max(bottom_of(a), bottom_of(b)) - y)};
}

bool holds(const SDL_Rect& outer, const SDL_Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && right_of(inner) <= right_of(outer) &&
         bottom_of(inner) <= bottom_of(outer);
}

}  // namespace

void RepaintList::add(const SDL_Rect& r) {
  if (r.w == 0 || r.h == 0) return;
  SDL_Rect merged = r;
  // Each merge may reach further places; start over until none overlaps.
  for (int i = 0; i < count_;) {
    if (rects_overlap(merged, rects_[i])) {
      merged = bounding_box(merged, rects_[i]);
      rects_[i] = rects_[--count_];
      i = 0;
    } else {
      ++i;
    }
  }
  if (count_ == kMaxRects) {
    // No room left (the game never gets here): the last place takes it in.
    const SDL_Rect last = rects_[--count_];
    add(bounding_box(last, merged));
    return;
  }
  rects_[count_++] = merged;
}

bool RepaintList::take_in_whole(const SDL_Rect& whole) {
  for (int i = 0; i < count_; ++i) {
    if (rects_overlap(rects_[i], whole) && !holds(rects_[i], whole)) {
      const SDL_Rect grown = bounding_box(rects_[i], whole);
      rects_[i] = rects_[--count_];
      add(grown);  // merges every other place that overlaps `whole` too
      return true;
    }
  }
  return false;
}

}  // namespace game
