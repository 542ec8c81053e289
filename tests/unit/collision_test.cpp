// Collision tests over pairs of small fixture sprites, at every depth, each
// pair asked both ways round.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "TestClock.h"
#include "ZKSprite.h"

namespace {

enum class Shape { Square10, Ring10, Square4, Bar3x10, Dot66, Last10, Bar3x40 };

// A 10x10 ring has a 2-pixel opaque border around a transparent 6x6 hole
// (local pixels 2..7). Dot66 and Last10 are 10x10 and transparent but for
// the pixel at (6, 6) and at (9, 9), the last one.
Rgb shape_colour(Shape s, int x, int y) {
  const Rgb opaque{230, 180, 40}, clear{0, 0, 0};
  if (s == Shape::Ring10) return (x >= 2 && x <= 7 && y >= 2 && y <= 7) ? clear : opaque;
  if (s == Shape::Dot66) return x == 6 && y == 6 ? opaque : clear;
  if (s == Shape::Last10) return x == 9 && y == 9 ? opaque : clear;
  return opaque;
}

std::string shape_file(Shape s) {
  const struct { const char* name; int w, h; } info[] = {
      {"square10.bmp", 10, 10}, {"ring10.bmp", 10, 10}, {"square4.bmp", 4, 4}, {"bar3x10.bmp", 3, 10},
      {"dot66.bmp", 10, 10},    {"last10.bmp", 10, 10}, {"bar3x40.bmp", 3, 40}};
  const auto& i = info[static_cast<int>(s)];
  return write_bmp(i.name, i.w, i.h, [s](int x, int y) { return shape_colour(s, x, y); });
}

std::unique_ptr<ZKSprite> make_sprite(Shape s, float x, float y) {
  auto sprite = std::make_unique<ZKSprite>(shape_file(s).c_str(), 1);
  sprite->set_transparent_colour(0, 0, 0);
  sprite->world_x = x;
  sprite->world_y = y;
  return sprite;
}

// A key that is not black and whose three channels differ, so that a read
// which drops, swaps or misplaces a byte no longer matches it; and colours
// that differ from it in one channel only, by more than a 16-bit display
// rounds away.
const Rgb kKey{200, 100, 50};
const Rgb kOneChannelOff[] = {{240, 100, 50}, {200, 140, 50}, {200, 100, 90}};

// A 4x4 sprite of one colour keyed with kKey, made at the current depth.
std::unique_ptr<ZKSprite> keyed_block(Rgb colour, float x, float y) {
  const std::string name = "block" + std::to_string(colour.r) + "_" + std::to_string(colour.g) +
                           "_" + std::to_string(colour.b) + ".bmp";
  auto sprite = std::make_unique<ZKSprite>(
      write_bmp(name, 4, 4, [colour](int, int) { return colour; }).c_str(), 1);
  sprite->set_transparent_colour(kKey.r, kKey.g, kKey.b);
  sprite->world_x = x;
  sprite->world_y = y;
  return sprite;
}

struct PairCase {
  const char* name;
  Shape a;
  float ax, ay;
  Shape b;
  float bx, by;
  bool bb, bb80, pp;
};

// GoogleTest prints a case by its name (its bytes otherwise).
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

const PairCase kPairs[] = {
    // Edges that touch pass the box test but share no pixel.
    {"touching_edges", Shape::Square10, 0, 0, Shape::Square10, 10, 0, true, false, false},
    // One shared column: reduced boxes 1..9 and 10..18 are apart.
    {"one_shared_column", Shape::Square10, 0, 0, Shape::Square10, 9, 0, true, false, true},
    {"reduced_boxes_touch", Shape::Square10, 0, 0, Shape::Square10, 8, 0, true, true, true},
    // The same vertically: one shared row, reduced boxes 1..9 and 10..18.
    {"one_shared_row", Shape::Square10, 0, 0, Shape::Square10, 0, 9, true, false, true},
    {"reduced_boxes_touch_vertically", Shape::Square10, 0, 0, Shape::Square10, 0, 8, true, true, true},
    // 40 pixels high: insets of 4 (not 40 / 11 = 3): reduced boxes 4..36
    // and 36..68 touch, 4..36 and 37..69 are apart.
    {"tall_reduced_boxes_touch", Shape::Bar3x40, 0, 0, Shape::Bar3x40, 0, 32, true, true, true},
    {"tall_reduced_boxes_apart", Shape::Bar3x40, 0, 0, Shape::Bar3x40, 0, 33, true, false, true},
    {"apart", Shape::Square10, 0, 0, Shape::Square10, 30, 40, false, false, false},
    {"below", Shape::Square10, 50, 50, Shape::Square10, 50, 61, false, false, false},
    // Every shared position is transparent in the ring.
    {"inside_the_hole", Shape::Ring10, 100, 100, Shape::Square4, 103, 103, true, true, false},
    {"on_the_border", Shape::Ring10, 100, 100, Shape::Square4, 106, 106, true, true, true},
    {"through_the_hole", Shape::Ring10, 100, 100, Shape::Bar3x10, 103.9f, 100, true, true, true},
    // The one position opaque in both lies in the overlap's last row, in its
    // last column, and at the end of a whole 10x10 overlap: the walk must
    // visit every row and column at the right stride.
    {"below_the_first_row", Shape::Dot66, 0, 0, Shape::Square4, 6, 3, true, true, true},
    {"right_of_the_first_column", Shape::Dot66, 0, 0, Shape::Square4, 3, 6, true, true, true},
    {"last_pixel_over_solid", Shape::Last10, 0, 0, Shape::Square10, 0, 0, true, true, true},
    // Sprites under 10 pixels have no margins: the reduced test is the box test.
    {"small_touching", Shape::Square4, 0, 0, Shape::Square4, 4, 4, true, true, false},
    {"small_apart", Shape::Square4, 0, 0, Shape::Square4, 5, 0, false, false, false},
    // Straddling the left and top screen edges: the boxes and the pixels read
    // are where the sprites really are.
    {"edge_hole", Shape::Ring10, -4, -4, Shape::Square4, -2, -2, true, true, false},
    {"edge_border", Shape::Ring10, -4, -4, Shape::Square4, -4, -4, true, true, true},
    {"edge_apart", Shape::Square10, -30, -5, Shape::Square4, -5, -5, false, false, false},
    {"edge_square_in_hole", Shape::Ring10, -6.9f, 0, Shape::Square4, -3, 2, true, true, false},
    // -0.5 truncates to 0.
    {"half_pixel_left", Shape::Square4, -0.5f, 0, Shape::Square4, 3, 0, true, true, true},
};

class PairsAtDepth : public ::testing::TestWithParam<std::tuple<int, PairCase>> {
 protected:
  void SetUp() override { test_clock::set(0); }
  Display display{std::get<0>(GetParam())};
};

TEST_P(PairsAtDepth, AnswerTheSameEitherWayRound) {
  const PairCase& c = std::get<1>(GetParam());
  auto a = make_sprite(c.a, c.ax, c.ay);
  auto b = make_sprite(c.b, c.bx, c.by);
  for (int order = 0; order < 2; ++order) {
    const ZKSprite* receiver = order ? b.get() : a.get();
    const ZKSprite* other = order ? a.get() : b.get();
    SCOPED_TRACE(order ? "b asked about a" : "a asked about b");
    EXPECT_EQ(receiver->bb_collision(other), c.bb);
    EXPECT_EQ(receiver->bb_80_collision(other), c.bb80);
    EXPECT_EQ(receiver->pp_collision(other), c.pp);
    EXPECT_EQ(receiver->pp_slow_collision(other), c.pp);
  }
  // Invisible on either side: nothing collides.
  for (ZKSprite* hidden : {a.get(), b.get()}) {
    hidden->hide();
    EXPECT_FALSE(a->bb_collision(b.get()));
    EXPECT_FALSE(a->bb_80_collision(b.get()));
    EXPECT_FALSE(b->pp_collision(a.get()));
    EXPECT_FALSE(b->pp_slow_collision(a.get()));
    hidden->make_visible();
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, PairsAtDepth,
                         ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::ValuesIn(kPairs)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "_" +
                                  std::to_string(std::get<0>(info.param)) + "bpp";
                         });

class CollisionAtDepth : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { test_clock::set(0); }
  Display display{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Depths, CollisionAtDepth, ::testing::ValuesIn(kDepths), depth_name);

// The pixel tests unlock both frames on every path: a frame left locked
// could not be blitted afterwards.
TEST_P(CollisionAtDepth, FramesAreUnlockedAfterEveryAnswer) {
  auto a = make_sprite(Shape::Ring10, 0, 0);
  auto hit = make_sprite(Shape::Square4, 0, 0);
  auto miss = make_sprite(Shape::Square4, 3, 3);
  auto touch = make_sprite(Shape::Square4, 10, 0);
  EXPECT_TRUE(a->pp_collision(hit.get()));
  EXPECT_FALSE(a->pp_collision(miss.get()));
  EXPECT_FALSE(a->pp_collision(touch.get()));  // empty overlap
  EXPECT_TRUE(a->pp_slow_collision(hit.get()));
  SDL_Surface* screen = display.screen();
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  for (ZKSprite* s : {a.get(), hit.get(), miss.get(), touch.get()}) {
    fill(screen, black);
    s->set_world_position(50, 50);
    s->update_everything();
    EXPECT_NE(read_pixel(screen, 50, 50), black)
        << "the frame can still be drawn";
  }
}

TEST_P(CollisionAtDepth, PixelReadsAtFourBytesOnly) {
  auto ring = make_sprite(Shape::Ring10, 0, 0);
  const Uint32 key = ring->get_colour_key();
  const Uint32 opaque = SDL_MapRGB(display.screen()->format, 230, 180, 40);
  const bool four = display.bytes_per_pixel() == 4;
  EXPECT_EQ(ring->get_pixel_32(0, 0), four ? opaque : key);
  EXPECT_EQ(ring->get_pixel_32(5, 5), key);
  // Outside the frame the answer is the colour key, not a read past it.
  EXPECT_EQ(ring->get_pixel_32(10, 0), key);
  EXPECT_EQ(ring->get_pixel_32(0, 10), key);
  EXPECT_EQ(ring->get_pixel_32(4000000000u, 4000000000u), key);
}

// At the frame's right and bottom edge get_pixel_32 answers the colour key
// rather than reading past the frame. The key is not black, because the
// bytes past a frame are often 0.
TEST_P(CollisionAtDepth, PixelReadsAtTheFrameEdgeAnswerTheKey) {
  const Rgb colour = kOneChannelOff[0];
  auto block = keyed_block(colour, 0, 0);
  const Uint32 key = block->get_colour_key();
  ASSERT_NE(key, 0u);
  const Uint32 inside = display.bytes_per_pixel() == 4
                            ? SDL_MapRGB(display.screen()->format, colour.r, colour.g, colour.b)
                            : key;
  EXPECT_EQ(block->get_pixel_32(3, 3), inside) << "the frame's last pixel";
  EXPECT_EQ(block->get_pixel_32(4, 3), key) << "px at the frame's width";
  EXPECT_EQ(block->get_pixel_32(3, 4), key) << "py at the frame's height";
  EXPECT_EQ(block->get_pixel_32(4, 4), key);
}

// Frames made at two different depths (a mode change between two sprites)
// are each read at their own pixel width.
TEST_P(CollisionAtDepth, FramesOfDifferentDepthsAreEachReadAtTheirOwnWidth) {
  auto ring = make_sprite(Shape::Ring10, 0, 0);
  for (int other_bpp : kDepths) {
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, other_bpp, 0));
    auto in_hole = make_sprite(Shape::Square4, 3, 3);
    auto on_border = make_sprite(Shape::Bar3x10, 0, 0);
    SCOPED_TRACE(std::to_string(other_bpp) + " bpp other");
    EXPECT_FALSE(ring->pp_collision(in_hole.get()));
    EXPECT_FALSE(in_hole->pp_collision(ring.get()));
    EXPECT_TRUE(ring->pp_collision(on_border.get()));
    EXPECT_TRUE(on_border->pp_collision(ring.get()));
    EXPECT_TRUE(ring->pp_slow_collision(on_border.get()));
    EXPECT_FALSE(in_hole->pp_slow_collision(ring.get()));
  }
}

TEST_P(CollisionAtDepth, PositionsAtTheLimitsOfFloatCollideWithNothingNearby) {
  auto a = make_sprite(Shape::Square10, 0, 0);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct { float x, y; bool near_origin; } cases[] = {
      {1e30f, 0, false}, {-1e30f, 0, false}, {inf, inf, false}, {-inf, 0, false},
      {0, 1e30f, false}, {nan, nan, true},  // NaN truncates to 0
  };
  for (const auto& c : cases) {
    auto b = make_sprite(Shape::Square10, c.x, c.y);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(a->bb_collision(b.get()), c.near_origin);
    EXPECT_EQ(b->bb_collision(a.get()), c.near_origin);
    EXPECT_EQ(b->bb_80_collision(a.get()), c.near_origin);
    EXPECT_EQ(a->pp_collision(b.get()), c.near_origin);
    EXPECT_EQ(b->pp_slow_collision(a.get()), c.near_origin);
  }
  // Two sprites far out at the same huge position still meet each other.
  auto far1 = make_sprite(Shape::Square10, 2e9f, -2e9f);
  auto far2 = make_sprite(Shape::Square10, 2e9f, -2e9f);
  EXPECT_TRUE(far1->pp_collision(far2.get()));
}

TEST_P(CollisionAtDepth, ASpriteMeetsItself) {
  auto ring = make_sprite(Shape::Ring10, 7, 7);
  EXPECT_TRUE(ring->pp_collision(ring.get()));
  EXPECT_TRUE(ring->pp_slow_collision(ring.get()));
  EXPECT_FALSE(ring->pp_collision(nullptr));
  EXPECT_FALSE(ring->bb_collision(nullptr));
}

// --- Exact pixel values ----------------------------------------------------

// Both pixel tests compare whole pixel values with each frame's own key: a
// pixel that differs from the key in one channel only is opaque, the key's
// own value is transparent. At 8 bpp a palette may merge such colours, so
// the keyed blocks are made at 16, 24 and 32 bpp; their partner is a solid
// black-keyed square, at the same depth or (the video mode changed in
// between) at every other one. Each pair is asked both ways round.
class ExactPixels : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { test_clock::set(0); }
  // Expects both pixel tests, asked of either sprite, to find the block
  // opaque (or not) where it overlaps the partner by 3 x 3 pixels.
  static void expect_hits(const ZKSprite& block, const ZKSprite& partner, bool opaque) {
    EXPECT_EQ(block.pp_collision(&partner), opaque);
    EXPECT_EQ(partner.pp_collision(&block), opaque);
    EXPECT_EQ(block.pp_slow_collision(&partner), opaque);
    EXPECT_EQ(partner.pp_slow_collision(&block), opaque);
  }
  Display display{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Depths, ExactPixels, ::testing::Values(16, 24, 32), depth_name);

struct BlockCase {
  Rgb colour;
  bool opaque;
};
const BlockCase kBlocks[] = {
    {kKey, false}, {kOneChannelOff[0], true}, {kOneChannelOff[1], true}, {kOneChannelOff[2], true}};

TEST_P(ExactPixels, OneChannelOffTheKeyIsOpaque) {
  auto partner = make_sprite(Shape::Square4, 1, 1);
  for (const BlockCase& c : kBlocks) {
    SCOPED_TRACE(testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << ","
                                    << int(c.colour.b));
    expect_hits(*keyed_block(c.colour, 0, 0), *partner, c.opaque);
  }
}

TEST_P(ExactPixels, FramesOfDifferentDepthsAreComparedExactly) {
  std::vector<std::unique_ptr<ZKSprite>> blocks;
  for (const BlockCase& c : kBlocks) blocks.push_back(keyed_block(c.colour, 0, 0));
  for (int partner_bpp : kDepths) {
    if (partner_bpp == GetParam()) continue;
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, partner_bpp, 0));
    auto partner = make_sprite(Shape::Square4, 1, 1);
    for (size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "partner at " << partner_bpp << " bpp, block " << i);
      expect_hits(*blocks[i], *partner, kBlocks[i].opaque);
    }
  }
}

}  // namespace
