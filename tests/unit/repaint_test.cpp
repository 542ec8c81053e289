// The list of places a pass repaints: merging, growing to hold a text
// whole, and clipping to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "Repaint.h"

namespace {

using Rects = std::vector<SDL_Rect>;

SDL_Rect r(int x, int y, int w, int h) {
  return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
          static_cast<Uint16>(h)};
}

// In a fixed order, so that lists compare whatever order merging left.
std::vector<std::tuple<int, int, int, int>> sorted(const Rects& rects) {
  std::vector<std::tuple<int, int, int, int>> out;
  for (const SDL_Rect& x : rects) out.emplace_back(x.x, x.y, x.w, x.h);
  std::sort(out.begin(), out.end());
  return out;
}

Rects listed(const game::RepaintList& list) {
  Rects out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list[i]);
  return out;
}

// No pixel is repainted twice: no two listed places overlap.
void expect_apart(const game::RepaintList& list) {
  for (int i = 0; i < list.count(); ++i)
    for (int j = i + 1; j < list.count(); ++j)
      EXPECT_FALSE(game::rects_overlap(list[i], list[j])) << "places " << i << " and " << j << " overlap";
}

TEST(RepaintList, MergesOnlyPlacesThatOverlap) {
  const struct {
    const char* what;
    Rects added, listed;
  } cases[] = {
      {"empty places are left out", {r(5, 5, 0, 4), r(5, 5, 4, 0)}, {}},
      {"apart", {r(0, 0, 4, 4), r(10, 0, 4, 4)}, {r(0, 0, 4, 4), r(10, 0, 4, 4)}},
      {"touching edges stay apart", {r(0, 0, 4, 4), r(4, 0, 4, 4), r(0, 4, 4, 4)},
       {r(0, 0, 4, 4), r(4, 0, 4, 4), r(0, 4, 4, 4)}},
      {"overlapping: their bounding box", {r(0, 0, 4, 4), r(2, 3, 4, 4)}, {r(0, 0, 6, 7)}},
      {"the same place twice", {r(7, 8, 9, 10), r(7, 8, 9, 10)}, {r(7, 8, 9, 10)}},
      {"a bridge joins two", {r(0, 0, 4, 4), r(10, 0, 4, 4), r(3, 1, 8, 2)}, {r(0, 0, 14, 4)}},
      // The merged box reaches a place the new one alone did not.
      {"merges cascade", {r(0, 10, 4, 4), r(0, 0, 4, 4), r(2, 2, 4, 4), r(3, 5, 2, 6)},
       {r(0, 0, 6, 14)}},
      // The new place meets only the second; their box then meets the
      // first, listed before the place it merged with.
      {"a merged box reaches a place listed earlier", {r(0, 0, 4, 4), r(10, 0, 4, 10), r(2, 8, 10, 4)},
       {r(0, 0, 14, 12)}},
      {"... two places listed earlier", {r(0, 0, 4, 4), r(0, 20, 4, 4), r(10, 0, 4, 24), r(2, 8, 10, 4)},
       {r(0, 0, 14, 24)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game::RepaintList list;
    for (const SDL_Rect& a : c.added) list.add(a);
    EXPECT_EQ(sorted(listed(list)), sorted(c.listed));
    expect_apart(list);
  }
}

TEST(RepaintList, KeepsEveryPlaceWhenFull) {
  game::RepaintList list;
  for (int i = 0; i < game::RepaintList::kMaxRects + 3; ++i) list.add(r(i * 10, 0, 4, 4));
  EXPECT_EQ(list.count(), game::RepaintList::kMaxRects);
  // The last place grew to take in the ones that found no room.
  EXPECT_EQ(sorted(listed(list)).back(), std::make_tuple(90, 0, 34, 4));
}

TEST(RepaintList, PlacesThatMeetATextGrowToHoldItWhole) {
  const SDL_Rect text = r(80, 5, 25, 16);
  const struct {
    const char* what;
    Rects added;
    bool grows;
    Rects listed;
  } cases[] = {
      {"apart from it", {r(0, 0, 10, 10)}, false, {r(0, 0, 10, 10)}},
      {"touching it", {r(105, 5, 10, 10)}, false, {r(105, 5, 10, 10)}},
      {"over its second digit", {r(95, 15, 10, 10)}, true, {r(80, 5, 25, 20)}},
      {"already holding it", {r(70, 0, 40, 30)}, false, {r(70, 0, 40, 30)}},
      {"inside it", {r(85, 8, 2, 2)}, true, {text}},
      // Two places that meet it become one, with what the growth reaches.
      {"two over it", {r(78, 10, 4, 4), r(100, 18, 6, 6), r(104, 22, 4, 4)}, true,
       {r(78, 5, 30, 21)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game::RepaintList list;
    for (const SDL_Rect& a : c.added) list.add(a);
    EXPECT_EQ(list.take_in_whole(text), c.grows);
    EXPECT_EQ(sorted(listed(list)), sorted(c.listed));
    expect_apart(list);
    EXPECT_FALSE(list.take_in_whole(text)) << "a second call finds nothing to grow";
  }
}

TEST(RepaintList, ClipsToTheScreen) {
  const struct {
    int x, y, w, h;
    SDL_Rect clipped;
  } cases[] = {
      {10, 20, 30, 40, r(10, 20, 30, 40)},
      {-5, 20, 10, 10, r(0, 20, 5, 10)},
      {315, 235, 10, 10, r(315, 235, 5, 5)},
      {0, -16, 10, 20, r(0, 0, 10, 4)},
      {320, 0, 10, 10, r(0, 0, 0, 0)},   // just off the right edge
      {0, 240, 10, 10, r(0, 0, 0, 0)},
      {-10, 0, 10, 10, r(0, 0, 0, 0)},   // just off the left edge
      {-100, -100, 1000, 1000, r(0, 0, 320, 240)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const SDL_Rect got = game::clip_to_screen(c.x, c.y, c.w, c.h, 320, 240);
    EXPECT_EQ(sorted({got}), sorted({c.clipped}));
  }
}

}  // namespace
