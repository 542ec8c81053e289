// Sprite construction, frame cutting, drawing, position and the timers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "TestClock.h"
#include "ZKFont.h"
#include "ZKSprite.h"

namespace {

// Colour of sheet pixel (x, y) of a grid fixture: each cell has its own
// colour, with a black pixel at the cell's (1, 1) and a black last row, so
// that cutting errors and colour-key errors both show.
Rgb grid_colour(int x, int y, int cell_w, int cell_h) {
  const int cx = x / cell_w, cy = y / cell_h, lx = x % cell_w, ly = y % cell_h;
  if ((lx == 1 && ly == 1) || ly == cell_h - 1) return {0, 0, 0};
  return {static_cast<Uint8>(40 + 50 * cx), static_cast<Uint8>(60 + 90 * cy),
          static_cast<Uint8>(200 - 20 * lx)};
}

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The sheet as SDL itself converts it to the display format.
SurfacePtr converted_sheet(const std::string& path) {
  SurfacePtr loaded(SDL_LoadBMP(path.c_str()), &SDL_FreeSurface);
  return SurfacePtr(loaded ? SDL_DisplayFormat(loaded.get()) : nullptr, &SDL_FreeSurface);
}

class SpriteAtDepth : public DepthTest {};

INSTANTIATE_TEST_SUITE_P(Depths, SpriteAtDepth, ::testing::ValuesIn(kDepths), depth_name);

// Every frame drawn onto the screen equals its sheet cell as SDL converts
// it, pixel value for pixel value, and only black pixels are transparent.
TEST_P(SpriteAtDepth, FramesAreExactCopiesOfTheirCells) {
  constexpr int kCols = 3, kRows = 2, kCellW = 7, kCellH = 5;
  // One spare pixel column and row that belong to no frame.
  const std::string path = write_bmp("grid.bmp", kCols * kCellW + 1, kRows * kCellH + 1,
                                     [](int x, int y) { return grid_colour(x, y, kCellW, kCellH); });
  SurfacePtr expected = converted_sheet(path);
  ASSERT_TRUE(expected);
  SDL_Surface* screen = display.screen();
  const Uint32 backdrop = SDL_MapRGB(screen->format, 255, 255, 255);

  for (bool keyed : {false, true}) {
    ZKSprite sprite(path.c_str(), kCols, kRows);
    ASSERT_TRUE(sprite.is_loaded());
    EXPECT_EQ(sprite.get_frame_count(), unsigned(kCols * kRows));
    EXPECT_EQ(sprite.get_width(), kCellW);
    EXPECT_EQ(sprite.get_height(), kCellH);
    if (keyed) sprite.set_transparent_colour(0, 0, 0);
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    for (unsigned int k = 0; k < sprite.get_frame_count(); ++k) {
      fill(screen, backdrop);
      sprite.set_currentFrame(k);
      sprite.set_world_position(20, 30);
      sprite.map_world_to_screen();
      sprite.draw();
      const int cx = int(k) % kCols, cy = int(k) / kCols;
      for (int y = 0; y < kCellH; ++y) {
        for (int x = 0; x < kCellW; ++x) {
          const Uint32 cell = read_pixel(expected.get(), cx * kCellW + x, cy * kCellH + y);
          const Uint32 want = keyed && cell == black ? backdrop : cell;
          ASSERT_EQ(read_pixel(screen, 20 + x, 30 + y), want)
              << "frame " << k << " pixel " << x << "," << y << (keyed ? " keyed" : "");
        }
      }
      // Nothing outside the frame's own rectangle was touched.
      EXPECT_EQ(read_pixel(screen, 20 + kCellW, 30), backdrop);
      EXPECT_EQ(read_pixel(screen, 20, 30 + kCellH), backdrop);
    }
  }
}

TEST_P(SpriteAtDepth, FramesAreNumberedRowByRow) {
  const std::string path =
      write_bmp("quad.bmp", 4, 4, [](int x, int y) -> Rgb {
        return {Uint8(x < 2 ? 255 : 0), Uint8(y < 2 ? 255 : 0), 128};
      });
  SurfacePtr expected = converted_sheet(path);
  ZKSprite sprite(path.c_str(), 2, 2);
  SDL_Surface* screen = display.screen();
  // Frame 1 is the top-right cell, frame 2 the bottom-left.
  const struct { unsigned frame; int sheet_x, sheet_y; } cases[] = {
      {0, 0, 0}, {1, 2, 0}, {2, 0, 2}, {3, 2, 2}, {9, 2, 2}};
  for (const auto& c : cases) {
    sprite.set_currentFrame(c.frame);
    sprite.draw_onto(screen);
    EXPECT_EQ(read_pixel(screen, 0, 0), read_pixel(expected.get(), c.sheet_x, c.sheet_y))
        << "frame " << c.frame;
  }
  EXPECT_EQ(sprite.get_currentFrame(), 3u) << "a frame past the last shows the last";
}

// Cutting the sheet again: without arguments into one row of frame_count
// frames, each still its own cell; a column or row count of 0 counts as 1.
TEST_P(SpriteAtDepth, RecuttingKeepsOneRowOrCountsZeroAsOne) {
  constexpr int kCell = 4;
  const std::string path = write_bmp("strip3.bmp", 3 * kCell, kCell, [](int x, int) {
    return Rgb{Uint8(40 + 60 * (x / kCell)), Uint8(200 - 50 * (x / kCell)), 90};
  });
  SurfacePtr expected = converted_sheet(path);
  ASSERT_TRUE(expected);
  SDL_Surface* screen = display.screen();
  const struct { bool without_arguments; unsigned columns, rows, frames; } cases[] = {
      {true, 0, 0, 3},
      {false, 0, 1, 1},
      {false, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.without_arguments ? std::string("create_frames()")
                                     : std::to_string(c.columns) + "x" + std::to_string(c.rows));
    ZKSprite sprite(path.c_str(), 3);
    if (c.without_arguments) sprite.create_frames();
    else sprite.create_frames(c.columns, c.rows);
    ASSERT_EQ(sprite.get_frame_count(), c.frames);
    for (unsigned k = 0; k < c.frames; ++k) {
      fill(screen, SDL_MapRGB(screen->format, 255, 255, 255));
      sprite.set_currentFrame(k);
      sprite.draw_onto(screen);
      EXPECT_EQ(read_pixel(screen, 1, 1), read_pixel(expected.get(), int(k) * kCell + 1, 1))
          << "frame " << k;
    }
  }
}

TEST_P(SpriteAtDepth, ColourKeyChannelsAreTakenModulo256) {
  const std::string path = write_bmp("red.bmp", 2, 2, [](int, int) { return Rgb{255, 0, 0}; });
  ZKSprite sprite(path.c_str(), 1);
  sprite.set_transparent_colour(255 + 256, -256, 512);
  EXPECT_EQ(sprite.get_colour_key(), SDL_MapRGB(display.screen()->format, 255, 0, 0));
  fill(display.screen(), SDL_MapRGB(display.screen()->format, 0, 0, 255));
  sprite.draw();
  EXPECT_EQ(colour_of(display.screen(), read_pixel(display.screen(), 0, 0)), (Rgb{0, 0, 255}))
      << "the whole red sprite is transparent";
}

// A BMP's bit count is 16 bits wide, SDL 1.2's pixel format keeps it in a
// byte: classic SDL decodes a count of 4097 into a 1-bit surface that has
// no palette, whose conversion to the display format dereferences the
// missing palette, and 6144 into a surface of 0 bytes per pixel. Both
// loaders must refuse such a file before converting it. (sdl12-compat
// refuses these files itself.)
TEST_P(SpriteAtDepth, ImagesWhoseBitCountOverflowsAByteAreRefused) {
  for (const Uint16 bits : {Uint16{4097}, Uint16{4100}, Uint16{4104}, Uint16{6144}}) {
    SCOPED_TRACE("bit count " + std::to_string(bits));
    const std::string path = temp_dir() + "/bits" + std::to_string(bits) + ".bmp";
    // 11 x 3 pixels, a two-entry palette, then more zero bytes than any row
    // layout needs, so no read comes up short.
    std::string file = "BM";
    const auto le = [&file](Uint32 v, int bytes) {
      for (int i = 0; i < bytes; ++i) file += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    le(14 + 40 + 8 + 4096, 4);
    le(0, 4);
    le(14 + 40 + 8, 4);                          // pixel data offset
    le(40, 4);                                   // info header size
    le(11, 4);                                   // width
    le(3, 4);                                    // height
    le(1, 2);                                    // planes
    le(bits, 2);
    le(0, 4);                                    // no compression
    le(0, 4);
    le(2835, 4);
    le(2835, 4);
    le(2, 4);                                    // colours used
    le(0, 4);
    le(0x00000000, 4);                           // palette: black, white
    le(0x00FFFFFF, 4);
    file.append(4096, '\0');
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    std::fclose(f);

    ZKSprite sprite(path.c_str(), 1);
    EXPECT_FALSE(sprite.is_loaded());
    ZKFont font(path.c_str(), nullptr);
    EXPECT_FALSE(font.is_loaded());
  }
}

// Where the top-left corner of a 4x4 sprite lands for a given world
// position and camera offset; "none" when it must not be drawn at all.
TEST_P(SpriteAtDepth, DrawingPlacesTheFrameAtItsScreenPosition) {
  const std::string path = write_bmp("white.bmp", 4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  ZKSprite sprite(path.c_str(), 1);
  SDL_Surface* screen = display.screen();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float wx, wy;
    int dx, dy;
    bool drawn;
    int x, y;
  } cases[] = {
      {10.9f, 20.2f, 0, 0, true, 10, 20},     // the fraction is dropped
      {-3.7f, 5.0f, 0, 0, true, 0, 5},        // negative: drawn whole at 0
      {-10.0f, -10.0f, 0, 0, true, 0, 0},
      {150.0f, 100.0f, 100, 50, true, 50, 50},  // camera offset
      {-inf, 7.0f, 0, 0, true, 0, 7},
      {nan, 7.0f, 0, 0, false, 0, 0},
      {7.0f, nan, 0, 0, false, 0, 0},
      {40000.0f, 7.0f, 0, 0, false, 0, 0},      // beyond the 16-bit coordinate
      {1e30f, 1e30f, 0, 0, false, 0, 0},
      {inf, 7.0f, 0, 0, false, 0, 0},
  };
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  const Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
  for (const auto& c : cases) {
    fill(screen, black);
    sprite.world_x = c.wx;
    sprite.world_y = c.wy;
    // The timers and mapping alone draw nothing; drawn_rect then says where
    // the drawing below puts the frame.
    sprite.run_timers(c.dx, c.dy);
    EXPECT_EQ(read_pixel(screen, 0, 0), black);
    SDL_Rect where = {-1, -1, 0, 0};
    const bool said = sprite.drawn_rect(&where);
    sprite.update_everything(c.dx, c.dy);
    int whites = 0, min_x = 1000, min_y = 1000;
    for (int y = 0; y < screen->h; ++y)
      for (int x = 0; x < screen->w; ++x)
        if (read_pixel(screen, x, y) == white) {
          ++whites;
          min_x = std::min(min_x, x);
          min_y = std::min(min_y, y);
        }
    SCOPED_TRACE(testing::Message() << "world " << c.wx << "," << c.wy);
    EXPECT_EQ(said, c.drawn);
    if (!c.drawn) {
      EXPECT_EQ(whites, 0);
      continue;
    }
    EXPECT_EQ(whites, 16);
    EXPECT_EQ(min_x, c.x);
    EXPECT_EQ(min_y, c.y);
    EXPECT_EQ(where.x, c.x);
    EXPECT_EQ(where.y, c.y);
    EXPECT_EQ(where.w, 4);
    EXPECT_EQ(where.h, 4);
  }
}

TEST_P(SpriteAtDepth, RightAndBottomEdgesOfTheTargetClip) {
  const std::string path = write_bmp("white.bmp", 4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  ZKSprite sprite(path.c_str(), 1);
  SDL_Surface* screen = display.screen();
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  fill(screen, black);
  sprite.set_world_position(318, 238);
  sprite.update_everything();
  EXPECT_NE(read_pixel(screen, 319, 239), black);
  EXPECT_NE(read_pixel(screen, 318, 238), black);
  EXPECT_EQ(read_pixel(screen, 317, 238), black);
}

TEST_P(SpriteAtDepth, InvisibleSpritesAreNotDrawn) {
  const std::string path = write_bmp("white.bmp", 4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  ZKSprite sprite(path.c_str(), 1);
  SDL_Surface* screen = display.screen();
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  fill(screen, black);
  EXPECT_TRUE(sprite.is_visible());
  EXPECT_FALSE(sprite.toggle_visibility());
  sprite.draw();
  EXPECT_EQ(read_pixel(screen, 0, 0), black);
  SDL_Rect where;
  EXPECT_FALSE(sprite.drawn_rect(&where)) << "an invisible sprite is drawn nowhere";
  EXPECT_TRUE(sprite.toggle_visibility());
  sprite.draw();
  EXPECT_NE(read_pixel(screen, 0, 0), black);
  sprite.hide();
  EXPECT_FALSE(sprite.is_visible());
  sprite.set_visibility(true);
  EXPECT_TRUE(sprite.is_visible());
  sprite.make_invisible();
  EXPECT_FALSE(sprite.is_visible());
}

// --- Construction edge cases ----------------------------------------------

class SpriteSheet : public ::testing::Test {
 protected:
  void SetUp() override { test_clock::set(500); }
  Display display{32};
};

TEST_F(SpriteSheet, LeftoverPixelsBelongToNoFrame) {
  const std::string path = write_bmp("wide.bmp", 100, 3, [](int, int) { return Rgb{9, 9, 9}; });
  ZKSprite sprite(path.c_str(), 3);
  EXPECT_EQ(sprite.get_width(), 33);
  EXPECT_EQ(sprite.get_height(), 3);
  EXPECT_EQ(sprite.get_frame_count(), 3u);
}

TEST_F(SpriteSheet, ZeroColumnsOrRowsCountAsOne) {
  const std::string path = write_bmp("small.bmp", 6, 4, [](int, int) { return Rgb{9, 9, 9}; });
  ZKSprite none(path.c_str(), 0);
  EXPECT_EQ(none.get_frame_count(), 1u);
  EXPECT_EQ(none.get_width(), 6);
  ZKSprite grid(path.c_str(), 0, 0);
  EXPECT_EQ(grid.get_frame_count(), 1u);
  EXPECT_EQ(grid.get_height(), 4);
  ZKSprite rows(path.c_str(), 2, 0);
  EXPECT_EQ(rows.get_frame_count(), 2u);
  EXPECT_EQ(rows.get_width(), 3);
}

// A sprite that could not be made has no frames, draws nothing, collides
// with nothing, and its animation calls stay within bounds.
TEST_F(SpriteSheet, UnloadableSheetsLeaveAnInertSprite) {
  const std::string not_bmp = temp_dir() + "/not-a-bmp.bmp";
  { FILE* f = std::fopen(not_bmp.c_str(), "wb"); std::fputs("hello", f); std::fclose(f); }
  const std::string tiny = write_bmp("tiny.bmp", 2, 2, [](int, int) { return Rgb{255, 255, 255}; });
  const std::string ten_by_two =
      write_bmp("ten_by_two.bmp", 10, 2, [](int, int) { return Rgb{255, 255, 255}; });
  const std::string good = write_bmp("good.bmp", 4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  ZKSprite other(good.c_str(), 1);
  const struct { std::string path; unsigned cols, rows; } cases[] = {
      {temp_dir() + "/missing.bmp", 1, 1},
      {not_bmp, 1, 1},
      {temp_dir(), 1, 1},          // a directory
      {tiny, 3, 1},                // frames narrower than a pixel
      {tiny, 1, 5},
      {ten_by_two, 1, 3},          // too few rows, though 3 cells <= 20 pixels
      {tiny, 4000000000u, 4000000000u},
  };
  SDL_Surface* screen = display.screen();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.cols) + "x" + std::to_string(c.rows));
    ZKSprite sprite(c.path.c_str(), c.cols, c.rows);
    EXPECT_FALSE(sprite.is_loaded());
    EXPECT_EQ(sprite.get_frame_count(), 0u);
    sprite.set_transparent_colour(0, 0, 0);
    fill(screen, 0);
    sprite.draw();
    sprite.update_everything();
    EXPECT_EQ(read_pixel(screen, 0, 0), 0u);
    SDL_Rect where;
    EXPECT_FALSE(sprite.drawn_rect(&where)) << "a sprite without frames is drawn nowhere";
    EXPECT_FALSE(sprite.bb_collision(&other));
    EXPECT_FALSE(other.bb_collision(&sprite));
    EXPECT_FALSE(sprite.bb_80_collision(&other));
    EXPECT_FALSE(sprite.pp_collision(&other));
    EXPECT_FALSE(other.pp_collision(&sprite));
    EXPECT_FALSE(sprite.pp_slow_collision(&other));
    EXPECT_EQ(sprite.get_pixel_32(0, 0), sprite.get_colour_key());
    sprite.set_animation_subset(3, 7);
    sprite.set_auto_animate(10, 2);
    for (int i = 0; i < 5; ++i) sprite.animate();
    EXPECT_EQ(sprite.get_currentFrame(), 0u);
    sprite.set_auto_destruct(0, 4, 10);
    for (int i = 0; i < 5; ++i) sprite.animate();
    EXPECT_FALSE(sprite.is_visible());
  }
  ZKSprite null_name(nullptr, 1);
  EXPECT_FALSE(null_name.is_loaded());
}

TEST(SpriteWithoutDisplay, HasNoFrames) {
  test_clock::set(0);
  SDL_Init(SDL_INIT_VIDEO);  // no video mode set
  const std::string path = write_bmp("nodisplay.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  ZKSprite sprite(path.c_str(), 1);
  EXPECT_FALSE(sprite.is_loaded());
  sprite.set_transparent_colour(0, 0, 0);
  sprite.draw();
  EXPECT_FALSE(sprite.is_on_screen());
  SDL_Quit();
}

// --- Position ------------------------------------------------------------

TEST_F(SpriteSheet, PositionsTruncateTowardZero) {
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  ZKSprite sprite(path.c_str(), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct { float v; int truncated; } cases[] = {
      {-3.7f, -3}, {3.7f, 3}, {-0.5f, 0}, {0.0f, 0}, {1e30f, INT_MAX}, {-1e30f, INT_MIN},
      {inf, INT_MAX}, {-inf, INT_MIN}, {nan, 0}, {2147483520.0f, 2147483520},
      {2147483648.0f, INT_MAX}, {-2147483648.0f, INT_MIN},  // the int range's ends
  };
  for (const auto& c : cases) {
    sprite.world_x = c.v;
    sprite.world_y = -c.v;
    EXPECT_EQ(sprite.get_x(), c.truncated) << c.v;
    if (!std::isnan(c.v) && c.truncated != INT_MIN && c.truncated != INT_MAX) {
      EXPECT_EQ(sprite.get_y(), -c.truncated) << c.v;
    }
  }
  sprite.set_world_position(-7, 12);
  EXPECT_EQ(sprite.world_x, -7.0f);
  EXPECT_EQ(sprite.world_y, 12.0f);
  sprite.map_world_to_screen(100, -50);
  EXPECT_EQ(sprite.get_screen_x(), -107.0f);
  EXPECT_EQ(sprite.get_screen_y(), 62.0f);
  sprite.map_world_to_screen();
  EXPECT_EQ(sprite.get_screen_x(), -7.0f);
}

TEST_F(SpriteSheet, InitializeResetsMotionButKeepsTheColourKey) {
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  ZKSprite sprite(path.c_str(), 1);
  sprite.set_transparent_colour(1, 2, 3);
  const Uint32 key = sprite.get_colour_key();
  sprite.set_velocities(1, 2);
  sprite.set_accelerations(3, 4);
  sprite.set_auto_move(5);
  sprite.set_auto_accelerate(6);
  sprite.set_world_position(7, 8);
  sprite.map_world_to_screen(-2, 3);
  sprite.hide();
  sprite.initialize_sprite();
  EXPECT_EQ(sprite.get_x_velocity(), 0.0f);
  EXPECT_EQ(sprite.get_y_acceleration(), 0.0f);
  EXPECT_EQ(sprite.get_move_interval(), 0u);
  EXPECT_EQ(sprite.get_accelerate_interval(), 0u);
  EXPECT_EQ(sprite.get_x(), 0);
  EXPECT_EQ(sprite.get_screen_x(), 0.0f);
  EXPECT_EQ(sprite.get_screen_y(), 0.0f);
  EXPECT_TRUE(sprite.is_visible());
  EXPECT_EQ(sprite.get_colour_key(), key);
}

// --- Motion and timers ---------------------------------------------------

// A sprite whose hooks count their calls.
class CountingSprite : public ZKSprite {
 public:
  using ZKSprite::ZKSprite;
  void movement_callback() override { ++moves; }
  void animation_callback() override { ++steps; }
  void acceleration_callback() override { ++accelerations; }
  int moves = 0, steps = 0, accelerations = 0;
};

TEST_F(SpriteSheet, MoveAndAccelerateRunTheirHooks) {
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  CountingSprite sprite(path.c_str(), 1);
  sprite.set_velocities(1.5f, -2.0f);
  sprite.set_accelerations(0.5f, 1.0f);
  sprite.move();
  EXPECT_EQ(sprite.world_x, 1.5f);
  EXPECT_EQ(sprite.world_y, -2.0f);
  EXPECT_EQ(sprite.get_screen_x(), 1.5f) << "move maps to the screen without offset";
  sprite.accelerate();
  EXPECT_EQ(sprite.get_x_velocity(), 2.0f);
  EXPECT_EQ(sprite.get_y_velocity(), -1.0f);
  EXPECT_EQ(sprite.moves, 1);
  EXPECT_EQ(sprite.accelerations, 1);
  EXPECT_EQ(sprite.steps, 0);
  std::unique_ptr<ZKSprite> through_base = std::make_unique<CountingSprite>(path.c_str(), 1);
  through_base->move();  // the hook is virtual
  EXPECT_EQ(static_cast<CountingSprite*>(through_base.get())->moves, 1);
}

// A timeline of update calls: at each clock reading, whether the sprite has
// moved by then (its x counts the moves, velocity 1 per move).
struct TimerCase {
  const char* name;
  Uint32 start;               // clock at construction
  unsigned int interval;      // ms
  std::vector<std::pair<Uint32, int>> timeline;  // (clock, expected moves so far)
};
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }  // not its bytes

class MoveTimeline : public ::testing::TestWithParam<TimerCase> {};

TEST_P(MoveTimeline, MovesWhenMoreThanTheIntervalHasPassed) {
  Display display(32);
  const TimerCase& c = GetParam();
  test_clock::set(c.start);
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  ZKSprite sprite(path.c_str(), 1);
  sprite.set_velocities(1, 0);
  sprite.set_accelerations(1, 0);
  sprite.set_auto_move(c.interval);
  for (const auto& [clock, moves] : c.timeline) {
    test_clock::set(clock);
    sprite.update_everything();
    EXPECT_EQ(sprite.get_x(), moves) << "at " << clock << " ms";
  }
  EXPECT_EQ(sprite.get_x_velocity(), 1.0f) << "no acceleration timer is set";
}

INSTANTIATE_TEST_SUITE_P(
    Timers, MoveTimeline,
    ::testing::Values(
        // Exactly 20 ms apart: every second call moves.
        TimerCase{"every_20ms", 0, 20, {{20, 0}, {40, 1}, {60, 1}, {80, 2}, {100, 2}, {120, 3}}},
        TimerCase{"after_21ms", 0, 20, {{21, 1}, {41, 1}, {42, 2}}},
        // A long stall makes one step only.
        TimerCase{"long_stall", 0, 20, {{10000, 1}, {10001, 1}, {10021, 2}}},
        // The tick counter wraps around; unsigned differences keep time.
        TimerCase{"wrap_around", 0xFFFFFFF0u, 20, {{0xFFFFFFFFu, 0}, {4, 0}, {5, 1}, {25, 1}, {26, 2}}},
        TimerCase{"off", 0, 0, {{100, 0}, {100000, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteSheet, UpdateMovesWithTheVelocityFromBeforeItsAcceleration) {
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  test_clock::set(0);
  CountingSprite sprite(path.c_str(), 1);
  sprite.set_velocities(1, 0);
  sprite.set_accelerations(10, 0);
  sprite.set_auto_move(5);
  sprite.set_auto_accelerate(5);
  test_clock::set(6);
  sprite.update_everything();
  EXPECT_EQ(sprite.world_x, 1.0f);
  EXPECT_EQ(sprite.get_x_velocity(), 11.0f);
  test_clock::set(12);
  sprite.update_everything();
  EXPECT_EQ(sprite.world_x, 12.0f);
  EXPECT_EQ(sprite.moves, 2);
  EXPECT_EQ(sprite.accelerations, 2);
  // Setting an interval neither restarts the timer nor touches the motion.
  sprite.set_auto_move(100);
  EXPECT_EQ(sprite.get_x_velocity(), 21.0f);
  test_clock::set(113);
  sprite.update_everything();
  EXPECT_EQ(sprite.moves, 3);
}

TEST_F(SpriteSheet, AccelerationTimerWrapsAroundLikeTheMoveTimer) {
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  test_clock::set(0xFFFFFFFAu);
  ZKSprite sprite(path.c_str(), 1);
  sprite.set_accelerations(1, 0);
  sprite.set_auto_accelerate(10);
  test_clock::set(4);  // 10 ms later: not yet
  sprite.auto_accelerate();
  EXPECT_EQ(sprite.get_x_velocity(), 0.0f);
  test_clock::set(5);
  sprite.auto_accelerate();
  EXPECT_EQ(sprite.get_x_velocity(), 1.0f);
}

// --- On-screen test --------------------------------------------------------

TEST_F(SpriteSheet, OnScreenLooksAtTheTopLeftCornerOnly) {
  const std::string path = write_bmp("p.bmp", 4, 4, [](int, int) { return Rgb{1, 2, 3}; });
  ZKSprite sprite(path.c_str(), 1);
  const struct { float x, y; unsigned dx, dy; bool on; } cases[] = {
      {319.5f, 0, 0, 0, true}, {320, 0, 0, 0, false}, {-0.5f, 10, 0, 0, false},
      {0, 239.9f, 0, 0, true}, {0, 240, 0, 0, false}, {400, 300, 100, 100, true},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    sprite.world_x = c.x;
    sprite.world_y = c.y;
    EXPECT_EQ(sprite.is_on_screen(c.dx, c.dy), c.on) << c.x << "," << c.y;
  }
  sprite.world_x = 10;
  sprite.world_y = 10;
  sprite.hide();
  EXPECT_FALSE(sprite.is_on_screen(3, 4));
  EXPECT_EQ(sprite.get_screen_x(), 7.0f) << "the screen position is updated even when invisible";
  EXPECT_EQ(sprite.get_screen_y(), 6.0f);
}

}  // namespace
