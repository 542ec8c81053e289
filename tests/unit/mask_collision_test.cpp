// pp_collision reads the frames' masks; it must answer exactly as the walk
// over the locked frames' pixels it replaced (tests/support/ReferenceCollision.h)
// in every case: random sheets, grids, colour keys, frames, positions
// (negative, fractional, past the display's edges), visibility, re-keys,
// re-cuts and frames of another display depth, each pair asked both ways
// round, and the mask test over shrunk parts of the overlap against the walk
// over the same parts. Masks are shared through the sheet with the frames
// and remade with them.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "ReferenceCollision.h"
#include "SpriteAccess.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace {

using reference::Box;

// Colours that differ from the non-black key in one channel only (by more
// than a 16-bit display rounds away), the key itself, black and others.
const Rgb kKey{200, 100, 50};
const Rgb kColours[] = {{0, 0, 0},      {200, 100, 50},  {240, 100, 50}, {200, 140, 50},
                        {200, 100, 90}, {255, 255, 255}, {30, 200, 120}, {8, 8, 8}};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];

// A random sheet: its size, its grid, and pixels from kColours, mostly one
// "background" colour with a random share of others, so that masks come
// sparse, dense and in between.
struct Sheet {
  std::string file;
  int w, h;
  unsigned columns, rows;
};

Sheet random_sheet(std::mt19937& rng, int n) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Sheet s;
  s.columns = static_cast<unsigned>(pick(1, 4));
  s.rows = static_cast<unsigned>(pick(1, 3));
  // Frames 1 to 70 pixels wide (past one 56-pixel read of a mask row) and
  // a few pixels left over at the right and bottom now and then.
  s.w = static_cast<int>(s.columns) * pick(1, 70) + pick(0, 1) * pick(0, 3);
  s.h = static_cast<int>(s.rows) * pick(1, 24) + pick(0, 1) * pick(0, 3);
  const int background = pick(0, kColourCount - 1);
  const int others = pick(0, 100);  // per cent of pixels not the background
  std::vector<Rgb> pixels(static_cast<size_t>(s.w) * s.h);
  for (Rgb& p : pixels)
    p = kColours[pick(1, 100) <= others ? pick(0, kColourCount - 1) : background];
  s.file = write_bmp("masks" + std::to_string(n) + ".bmp", s.w, s.h,
                     [&](int x, int y) { return pixels[static_cast<size_t>(y) * s.w + x]; });
  return s;
}

// No key (0 until set), black, the non-black key, or another colour of the table.
void random_key(std::mt19937& rng, ZKSprite& s) {
  const int k = std::uniform_int_distribution<int>(-1, kColourCount - 1)(rng);
  if (k < 0) return;
  const Rgb c = kColours[k];
  s.set_transparent_colour(c.r, c.g, c.b);
}

// A world coordinate near `at`: whole, with a fraction, or negative
// fractions that truncate toward zero.
float near(std::mt19937& rng, float at, int spread) {
  static const float kFractions[] = {0.0f, 0.0f, 0.5f, 0.9f, -0.5f, -0.9f};
  const int d = std::uniform_int_distribution<int>(-spread, spread)(rng);
  return at + static_cast<float>(d) + kFractions[std::uniform_int_distribution<int>(0, 5)(rng)];
}

std::string describe(const ZKSprite& s) {
  std::ostringstream o;
  o << s.get_width() << "x" << s.get_height() << " frame " << s.get_currentFrame() << "/"
    << s.get_frame_count() << " at " << s.world_x << "," << s.world_y << " key 0x" << std::hex
    << s.get_colour_key() << std::dec << (s.is_visible() ? "" : " hidden");
  return o.str();
}

// Checks pp_collision both ways round against the reference, and the mask
// test against the walk over shrunk parts of the overlap (bb_80's reduced
// boxes, and boxes shrunk by random amounts on each side). Returns false
// after the first disagreement, which it reports.
bool agrees(std::mt19937& rng, const ZKSprite& a, const ZKSprite& b, const std::string& where) {
  for (int order = 0; order < 2; ++order) {
    const ZKSprite& r = order ? b : a;
    const ZKSprite& o = order ? a : b;
    const bool want = reference::pp_collision(r, o);
    if (r.pp_collision(&o) != want) {
      ADD_FAILURE() << where << ": pp_collision " << !want << ", the pixel walk " << want
                    << "\n  receiver " << describe(r) << "\n  other " << describe(o);
      return false;
    }
  }
  if (!reference::can_meet(a, b)) return true;
  auto shrink = [&rng](const ZKSprite& s) {
    const int mx = std::uniform_int_distribution<int>(0, s.get_width() / 2)(rng);
    const int my = std::uniform_int_distribution<int>(0, s.get_height() / 2)(rng);
    return reference::box_of(s, mx, my);
  };
  const Box regions[][2] = {{reference::reduced_box_of(a), reference::reduced_box_of(b)},
                            {shrink(a), shrink(b)},
                            {shrink(a), reference::box_of(b)}};
  for (const auto& boxes : regions) {
    if (!reference::meet(boxes[0], boxes[1])) continue;
    const Box region = reference::overlap(boxes[0], boxes[1]);
    const bool want = reference::pixels_meet_in(a, b, region);
    if (reference::masks_meet_in(a, b, region) != want) {
      ADD_FAILURE() << where << ": masks " << !want << ", the pixel walk " << want << " over "
                    << region.left << "," << region.top << " to " << region.right << ","
                    << region.bottom << "\n  a " << describe(a) << "\n  b " << describe(b);
      return false;
    }
  }
  return true;
}

// Some random change to a sprite between checks: another frame, key, grid,
// visibility, or none.
void stir(std::mt19937& rng, ZKSprite& s) {
  switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
    case 0:
      random_key(rng, s);
      break;
    case 1:
      s.create_frames(std::uniform_int_distribution<unsigned>(0, 5)(rng),
                      std::uniform_int_distribution<unsigned>(0, 3)(rng));
      break;
    case 2:
      s.set_visibility(!s.is_visible());
      break;
    case 3:
    case 4:
      s.set_currentFrame(std::uniform_int_distribution<unsigned>(0, 12)(rng));
      break;
    default:
      break;
  }
}

// Where a pair is placed: the receiver anywhere from well left of and above
// the display to past its right and bottom edges, the other so that their
// boxes overlap, touch or just miss.
void place(std::mt19937& rng, ZKSprite& a, ZKSprite& b) {
  static const float kSpots[][2] = {{0, 0},     {-40, -30}, {-3, 5},   {150, 100},
                                    {318, 238}, {330, 250}, {500, 10}, {-200, 400}};
  const auto& spot = kSpots[std::uniform_int_distribution<int>(0, 7)(rng)];
  a.world_x = near(rng, spot[0], 3);
  a.world_y = near(rng, spot[1], 3);
  b.world_x = near(rng, a.world_x + (a.get_width() - b.get_width()) / 2.0f,
                   (a.get_width() + b.get_width()) / 2 + 2);
  b.world_y = near(rng, a.world_y + (a.get_height() - b.get_height()) / 2.0f,
                   (a.get_height() + b.get_height()) / 2 + 2);
}

class MaskCrossCheck : public DepthTest {};
INSTANTIATE_TEST_SUITE_P(Depths, MaskCrossCheck, ::testing::ValuesIn(kDepths), depth_name);

// Random pairs of sprites of random sheets; the second is now and then a
// sibling of the first (one loaded sheet, the same grid), or the first
// itself.
TEST_P(MaskCrossCheck, RandomSpritesAnswerAsThePixelWalk) {
  std::mt19937 rng(20270103u + static_cast<unsigned>(GetParam()));
  int checked = 0, hits = 0;
  for (int pair = 0; pair < 60; ++pair) {
    const Sheet sa = random_sheet(rng, 2 * pair), sb = random_sheet(rng, 2 * pair + 1);
    const std::shared_ptr<ZKSheet> handle = ZKSheet::load(sa.file.c_str());
    ASSERT_TRUE(handle) << SDL_GetError();
    ZKSprite a(handle, sa.columns, sa.rows);
    const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
    std::unique_ptr<ZKSprite> made;
    if (kind == 0)
      made = std::make_unique<ZKSprite>(handle, sa.columns, sa.rows);
    else if (kind > 1)
      made = std::make_unique<ZKSprite>(sb.file.c_str(), sb.columns, sb.rows);
    ZKSprite& b = made ? *made : a;
    random_key(rng, a);
    if (made) random_key(rng, b);
    for (int round = 0; round < 25; ++round) {
      if (round) {
        stir(rng, a);
        if (made) stir(rng, b);
      }
      place(rng, a, b);
      if (!agrees(rng, a, b, "pair " + std::to_string(pair) + " round " + std::to_string(round)))
        return;
      ++checked;
      hits += a.pp_collision(&b);
    }
  }
  // The cases are worth something only if both answers come up often.
  EXPECT_GT(hits, checked / 10) << checked << " checks";
  EXPECT_LT(hits, checked * 9 / 10) << checked << " checks";
}

// Frames made at one depth meet frames made at another (a video mode change
// between two sprites), each mask made from its own frame with its own key;
// then the first is re-cut in the new mode, from its sheet converted anew.
TEST_P(MaskCrossCheck, FramesOfAnotherDepthAnswerAsThePixelWalk) {
  std::mt19937 rng(7u * static_cast<unsigned>(GetParam()));
  for (int other_bpp : kDepths) {
    if (other_bpp == GetParam()) continue;
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, GetParam(), 0));
    std::vector<std::unique_ptr<ZKSprite>> old_sprites;
    std::vector<Sheet> sheets;
    for (int i = 0; i < 6; ++i) {
      sheets.push_back(random_sheet(rng, 200 + 10 * other_bpp + i));
      old_sprites.push_back(std::make_unique<ZKSprite>(sheets.back().file.c_str(),
                                                       sheets.back().columns, sheets.back().rows));
      random_key(rng, *old_sprites.back());
      old_sprites.back()->draw();  // cut (and, keyed, run-length encoded) at this depth
    }
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, other_bpp, 0));
    for (int i = 0; i < 6; ++i) {
      ZKSprite& a = *old_sprites[static_cast<size_t>(i)];
      const Sheet s = random_sheet(rng, 300 + 10 * other_bpp + i);
      ZKSprite b(s.file.c_str(), s.columns, s.rows);
      random_key(rng, b);
      const std::string where = std::to_string(GetParam()) + " bpp sprite " + std::to_string(i) +
                                " beside a " + std::to_string(other_bpp) + " bpp one";
      for (int round = 0; round < 15; ++round) {
        if (round == 8)
          a.create_frames(sheets[static_cast<size_t>(i)].columns,
                          sheets[static_cast<size_t>(i)].rows);
        a.set_currentFrame(std::uniform_int_distribution<unsigned>(0, 11)(rng));
        place(rng, a, b);
        if (!agrees(rng, a, b, where + " round " + std::to_string(round))) return;
      }
    }
  }
}

// A mask row is read 56 positions at a time from any bit: every column of a
// wide overlap counts, whatever its width and wherever it starts in either
// frame. A 1-pixel-high strip of 130, opaque in one column only, over a
// solid strip of 130, at every shift of the two that leaves them overlapping.
TEST_P(MaskCrossCheck, EveryColumnOfAWideOverlapIsRead) {
  const int kW = 130;
  ZKSprite solid(write_bmp("solid130.bmp", kW, 1,
                           [](int, int) {
                             return Rgb{90, 90, 250};
                           })
                     .c_str(),
                 1);
  solid.set_transparent_colour(0, 0, 0);
  for (int column : {0, 1, 7, 8, 55, 56, 57, 63, 64, 65, 111, 112, 113, 129}) {
    ZKSprite one(write_bmp("column" + std::to_string(column) + ".bmp", kW, 1,
                           [column](int x, int) {
                             return x == column ? Rgb{250, 90, 90} : Rgb{0, 0, 0};
                           })
                     .c_str(),
                 1);
    one.set_transparent_colour(0, 0, 0);
    for (int shift = -kW + 1; shift < kW; ++shift) {
      one.set_world_position(0, 0);
      solid.set_world_position(shift, 0);
      const bool want = column >= shift && column < shift + kW;
      ASSERT_EQ(reference::pp_collision(one, solid), want);
      ASSERT_EQ(one.pp_collision(&solid), want) << "column " << column << ", shift " << shift;
      ASSERT_EQ(solid.pp_collision(&one), want) << "column " << column << ", shift " << shift;
    }
  }
}

// During animation_callback the frame number has moved on but the frame
// shown is still the last one's (ZKSprite.h): a pixel test asked then reads
// the shown frame's mask, as the pixel walk reads the shown frame.
TEST_P(MaskCrossCheck, AskedFromTheAnimationHookTheShownFrameCounts) {
  // Three 4 x 4 frames: opaque, transparent, opaque.
  struct Hooked : ZKSprite {
    using ZKSprite::ZKSprite;
    const ZKSprite* other = nullptr;
    std::vector<std::pair<bool, bool>> answers;  // pp_collision, the pixel walk
    void animation_callback() override {
      answers.push_back({pp_collision(other), reference::pp_collision(*this, *other)});
    }
  };
  Hooked strip(write_bmp("three.bmp", 12, 4,
                         [](int x, int) {
                           return x / 4 == 1 ? Rgb{0, 0, 0} : Rgb{250, 250, 0};
                         })
                   .c_str(),
               3);
  ZKSprite block(write_bmp("block4.bmp", 4, 4,
                           [](int, int) {
                             return Rgb{0, 250, 250};
                           })
                     .c_str(),
                 1);
  strip.set_transparent_colour(0, 0, 0);
  block.set_transparent_colour(0, 0, 0);
  strip.other = &block;
  strip.set_auto_animate(1);  // looping over the three
  for (int step = 0; step < 6; ++step) strip.animate();
  ASSERT_EQ(strip.answers.size(), 6u);
  for (size_t i = 0; i < strip.answers.size(); ++i) {
    EXPECT_EQ(strip.answers[i].first, strip.answers[i].second) << "step " << i;
    EXPECT_EQ(strip.answers[i].first, i % 3 != 1)
        << "step " << i << ": frame " << i % 3 << " shown";
  }
}

// --- Masks shared and remade ------------------------------------------------

// 2 x 1 cells of 8 x 6: the left cell red on its left half and black on its
// right, the right cell all red.
std::string halves_file() {
  return write_bmp("halves.bmp", 16, 6, [](int x, int) {
    return x >= 4 && x < 8 ? Rgb{0, 0, 0} : Rgb{220, 30, 30};
  });
}

class Masks : public DepthTest {};
INSTANTIATE_TEST_SUITE_P(Depths, Masks, ::testing::ValuesIn(kDepths), depth_name);

// Sprites of one sheet in the same state read one mask a frame, as they
// draw one frame; a sprite in another state gets masks of its own, and the
// others keep theirs.
TEST_P(Masks, AreSharedThroughTheSheetLikeTheFrames) {
  const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(halves_file().c_str());
  ASSERT_TRUE(sheet);
  ZKSprite a(sheet, 2, 1), b(sheet, 2, 1);
  a.set_transparent_colour(0, 0, 0);
  b.set_transparent_colour(0, 0, 0);
  const Uint8* mask0 = zk::SpriteAccess::mask(a);
  ASSERT_NE(mask0, nullptr);
  EXPECT_EQ(zk::SpriteAccess::mask(b), mask0);
  EXPECT_EQ(zk::SpriteAccess::frames(b), zk::SpriteAccess::frames(a));
  b.set_currentFrame(1);
  EXPECT_NE(zk::SpriteAccess::mask(b), mask0) << "frame 1 has a mask of its own";
  b.set_currentFrame(0);
  b.set_transparent_colour(220, 30, 30);
  EXPECT_NE(zk::SpriteAccess::mask(b), mask0) << "another key, other masks";
  EXPECT_EQ(zk::SpriteAccess::mask(a), mask0) << "a sibling's key leaves a's masks as they are";
  ZKSprite c(sheet, 2, 1);
  c.set_transparent_colour(220, 30, 30);
  EXPECT_EQ(zk::SpriteAccess::mask(c), zk::SpriteAccess::mask(b));
}

// What a frame's mask depends on changes: its key, its grid, the display's
// format. Each time the mask follows, and pp_collision answers for the
// frame as it now is, as the pixel walk does. A 1 x 6 bar lies over the
// black right half of frame 0.
TEST_P(Masks, AreRemadeWhenTheKeyTheCutOrTheDisplayFormatChanges) {
  const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(halves_file().c_str());
  ASSERT_TRUE(sheet);
  ZKSprite halves(sheet, 2, 1);
  ZKSprite bar(write_bmp("bar1x6.bmp", 1, 6, [](int, int) { return Rgb{40, 200, 90}; }).c_str(), 1);
  bar.set_transparent_colour(0, 0, 0);
  halves.set_world_position(100, 50);
  bar.set_world_position(106, 50);
  auto expect = [&](bool hit, const char* what) {
    EXPECT_EQ(halves.pp_collision(&bar), hit) << what;
    EXPECT_EQ(bar.pp_collision(&halves), hit) << what;
    EXPECT_EQ(reference::pp_collision(halves, bar), hit) << what << " (the pixel walk)";
  };
  // Unkeyed: a colour key of 0 counts as transparent, which black is at
  // every depth but 8 bpp, where it is whatever palette entry 0 is.
  const bool black_is_zero = SDL_MapRGB(display.screen()->format, 0, 0, 0) == 0;
  expect(!black_is_zero, "unkeyed");
  halves.set_transparent_colour(0, 0, 0);
  expect(false, "keyed black");
  halves.set_transparent_colour(220, 30, 30);
  expect(true, "keyed red");
  halves.set_transparent_colour(0, 0, 0);
  expect(false, "keyed black again");
  // Re-cut as one 8 x 6 frame, then as 2 x 1 cells again: frame 1 (all red) is
  // shown through either grid's frame 0 at its place.
  halves.create_frames(2, 1);
  halves.set_currentFrame(1);
  expect(true, "frame 1");
  halves.create_frames(1, 1);
  expect(false, "re-cut into one frame");
  // Another display format: the re-cut frames, and their masks, come from
  // the sheet converted to it.
  int depth = GetParam();
  for (int bpp : kDepths) {
    if (bpp == depth) continue;
    depth = bpp;
    // The old frames are kept alive, so that new masks cannot reuse their
    // memory.
    const Uint8* before = zk::SpriteAccess::mask(halves);
    const std::shared_ptr<zk::FrameSet> held = zk::SpriteAccess::frames(halves);
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp, 0));
    halves.create_frames(2, 1);
    halves.set_currentFrame(0);
    EXPECT_NE(zk::SpriteAccess::mask(halves), before) << bpp << " bpp";
    expect(false, "black, re-cut in the new mode");
    halves.set_transparent_colour(220, 30, 30);
    expect(true, "red, in the new mode");
    halves.set_transparent_colour(0, 0, 0);
    halves.set_currentFrame(1);
    expect(true, "frame 1, in the new mode");
  }
}

}  // namespace
