// The places a pass repaints: screen rectangles in pixels, merged where they
// overlap so that no pixel is repainted twice, and where the screen shows a
// text, grown to hold it whole (see take_in_whole).
#pragma once
#include <SDL.h>

namespace game {

// Overlap of two rectangles with some area; touching edges do not overlap.
inline bool rects_overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h && a.w > 0 &&
         a.h > 0 && b.w > 0 && b.h > 0;
}
// The part of the rectangle at (x, y), w x h, that lies on a screen of
// `width` x `height` pixels; w = h = 0 when none does.
inline SDL_Rect clip_to_screen(int x, int y, int w, int h, int width, int height) {
  const int left = x > 0 ? x : 0, top = y > 0 ? y : 0;
  const int right = x + w < width ? x + w : width, bottom = y + h < height ? y + h : height;
  if (left >= right || top >= bottom) return {0, 0, 0, 0};
  return {static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(right - left),
          static_cast<Uint16>(bottom - top)};
}

class RepaintList {
 public:
  // Room for the old and the new place of each of the five things drawn
  // over the board.
  static constexpr int kMaxRects = 10;

  void clear() { count_ = 0; }
  // Adds a place; an empty rectangle is left out, and one that overlaps
  // places already listed is merged with them into their bounding box.
  void add(const SDL_Rect& r);
  // Grows every place that overlaps `whole` to take it in whole, merging as
  // add does. For text: the font moves its pen to the clip rectangle's left
  // or top edge, so text may only be drawn through a clip rectangle that
  // holds it whole. Returns whether a place grew.
  bool take_in_whole(const SDL_Rect& whole);

  int count() const { return count_; }
  const SDL_Rect& operator[](int i) const { return rects_[i]; }
  SDL_Rect* rects() { return rects_; }

 private:
  SDL_Rect rects_[kMaxRects];
  int count_ = 0;
};

}  // namespace game
