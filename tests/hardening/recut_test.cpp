// Cutting a loaded sprite's sheet again. A cut that succeeds keeps the shown
// frame (limited to the new last frame); one that fails leaves a sprite with
// no frames that shows frame 0, draws nothing and collides with nothing, and
// that a later successful cut brings back.
//
// A failed cut once kept the old frame number: the sprite then had no frames
// but claimed to show, say, frame 4. A re-cut once also lost the colour key:
// the new frames were never keyed, and pixels of the key's colour were not
// even copied into them (the keyed sheet skipped them), so a non-black key
// drew black where it should have been transparent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "TestClock.h"
#include "ZKSprite.h"
#include "ZKSurface.h"

namespace {

// A 3 x 2 grid of 4 x 4 cells, each cell one solid colour of its own.
constexpr int kCell = 4;
Rgb cell_colour(int x, int y) {
  const int k = (y / kCell) * 3 + x / kCell;
  return {Uint8(40 + 30 * k), Uint8(200 - 20 * k), 90};
}

class Recut : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    test_clock::set(100);
    path_ = write_bmp("recut.bmp", 3 * kCell, 2 * kCell, cell_colour);
  }
  // The colour shown at the screen's corner after drawing the sprite there.
  Rgb drawn(ZKSprite& sprite) {
    SDL_Surface* screen = display.screen();
    fill(screen, SDL_MapRGB(screen->format, 0, 0, 0));
    sprite.set_world_position(0, 0);
    sprite.update_everything();
    return colour_of(screen, read_pixel(screen, 1, 1));
  }
  // The colour of a cell as SDL converts the sheet for the display.
  Rgb expected(int frame) {
    zk::SurfacePtr loaded(SDL_LoadBMP(path_.c_str()));
    zk::SurfacePtr sheet(loaded ? SDL_DisplayFormat(loaded.get()) : nullptr);
    if (!sheet) return {};
    return colour_of(sheet.get(),
                     read_pixel(sheet.get(), (frame % 3) * kCell + 1, (frame / 3) * kCell + 1));
  }
  Display display{GetParam()};
  std::string path_;
};

INSTANTIATE_TEST_SUITE_P(Depths, Recut, ::testing::ValuesIn(kDepths), depth_name);

TEST_P(Recut, KeepsTheShownFrameOrFailsToAnInertSprite) {
  ZKSprite sprite(path_.c_str(), 3, 2);
  ZKSprite other(path_.c_str(), 1);
  ASSERT_TRUE(sprite.is_loaded());
  sprite.set_currentFrame(4);
  ASSERT_EQ(drawn(sprite), expected(4));

  sprite.create_frames(3, 2);  // the same grid again
  EXPECT_EQ(sprite.get_currentFrame(), 4u);
  EXPECT_EQ(drawn(sprite), expected(4));

  sprite.create_frames(2, 1);  // fewer frames: limited to the new last one
  EXPECT_EQ(sprite.get_frame_count(), 2u);
  EXPECT_EQ(sprite.get_currentFrame(), 1u);
  EXPECT_EQ(drawn(sprite), expected(1));

  sprite.set_currentFrame(1);
  sprite.create_frames(4000000000u, 4000000000u);  // more cells than the sheet has pixels
  EXPECT_FALSE(sprite.is_loaded());
  EXPECT_EQ(sprite.get_frame_count(), 0u);
  EXPECT_EQ(sprite.get_currentFrame(), 0u);
  EXPECT_EQ(drawn(sprite), (Rgb{0, 0, 0})) << "a sprite without frames drew";
  other.set_world_position(0, 0);
  EXPECT_FALSE(sprite.bb_collision(&other));
  EXPECT_FALSE(other.pp_collision(&sprite));
  EXPECT_FALSE(sprite.pp_slow_collision(&other));
  sprite.set_auto_animate(1, 2);
  for (int i = 0; i < 5; ++i) {
    test_clock::advance(2);
    sprite.update_everything();
    EXPECT_EQ(sprite.get_currentFrame(), 0u);
  }

  sprite.set_currentFrame(3);
  sprite.create_frames(3, 2);  // a cut that succeeds again
  ASSERT_TRUE(sprite.is_loaded());
  sprite.set_animation_subset(0, 5);
  sprite.set_currentFrame(5);
  EXPECT_EQ(drawn(sprite), expected(5));
}

// Animations running when the sheet is cut into fewer frames go on inside
// the new table: a range reaching past it once made a loop stand still on
// the last frame and kept finite and self-removing animations from ever
// running out. Frames shown by successive steps, 6 frames cut down to 2.
TEST_P(Recut, AnimationsCarryOnInsideFewerFrames) {
  struct Case {
    const char* name;
    void (*start)(ZKSprite&);
    std::vector<unsigned int> frames;  // after each animate(), past the cut
    bool visible_at_end;
  };
  const Case cases[] = {
      {"loop over all six",
       [](ZKSprite& s) {
         s.set_animation_subset(0, 5);
         s.set_auto_animate(10);
       },
       {0, 1, 0, 1, 0}, true},
      {"two passes over a loop, then the loop below",
       [](ZKSprite& s) {
         s.set_animation_subset(0, 5);
         s.set_auto_animate(10);
         s.set_animation_subset(0, 5);
         s.set_auto_animate(10, 2);
       },
       // the pass ends at the new last frame and returns to the loop, whose
       // record was also cut down
       {0, 1, 0, 1, 0, 1, 0}, true},
      {"self-removing over all six",
       [](ZKSprite& s) { s.set_auto_destruct(0, 5, 10); },
       {1}, false},  // the step past frame 1 ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZKSprite sprite(path_.c_str(), 3, 2);
    ASSERT_TRUE(sprite.is_loaded());
    c.start(sprite);
    sprite.set_currentFrame(1);
    sprite.create_frames(2, 1);
    ASSERT_EQ(sprite.get_frame_count(), 2u);
    std::vector<unsigned int> shown;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      sprite.animate();
      shown.push_back(sprite.get_currentFrame());
    }
    EXPECT_EQ(shown, c.frames);
    EXPECT_EQ(sprite.is_visible(), c.visible_at_end);
  }
}

// A re-cut keeps the sprite's colour key on every new frame, and every pixel
// of the new frames is the sheet's own. Before any key is set a re-cut leaves
// the frames unkeyed. Sheet: two 4 x 4 cells; in each, column 0 is black,
// column 1 magenta, the rest a colour of the cell's own.
TEST_P(Recut, KeepsTheColourKey) {
  const std::string path = write_bmp("keyed.bmp", 8, 4, [](int x, int) -> Rgb {
    if (x % 4 == 0) return {0, 0, 0};
    if (x % 4 == 1) return {255, 0, 255};
    return x < 4 ? Rgb{255, 255, 0} : Rgb{0, 255, 255};
  });
  zk::SurfacePtr loaded(SDL_LoadBMP(path.c_str()));
  ASSERT_TRUE(loaded);
  zk::SurfacePtr reference(SDL_DisplayFormat(loaded.get()));
  ASSERT_TRUE(reference);
  SDL_Surface* screen = display.screen();
  const Uint32 backdrop = SDL_MapRGB(screen->format, 255, 255, 255);
  struct Key {
    bool set;
    Uint8 r, g, b;
  };
  const struct Case {
    const char* name;
    std::vector<Key> keys;  // set in this order, before the re-cut
    unsigned int columns, rows;
  } cases[] = {
      {"no key: frames stay unkeyed", {}, 2, 1},
      {"black, cut into one frame", {{true, 0, 0, 0}}, 1, 1},
      {"black, the same grid again", {{true, 0, 0, 0}}, 2, 1},
      {"magenta (not black), cut into one frame", {{true, 255, 0, 255}}, 1, 1},
      {"black then magenta: the last key holds", {{true, 0, 0, 0}, {true, 255, 0, 255}}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZKSprite sprite(path.c_str(), 2);
    ASSERT_TRUE(sprite.is_loaded());
    bool keyed = false;
    for (const Key& k : c.keys) {
      sprite.set_transparent_colour(k.r, k.g, k.b);
      keyed = true;
    }
    sprite.create_frames(c.columns, c.rows);
    ASSERT_EQ(sprite.get_frame_count(), c.columns * c.rows);
    for (unsigned int frame = 0; frame < sprite.get_frame_count(); ++frame) {
      fill(screen, backdrop);
      sprite.set_currentFrame(frame);
      sprite.set_world_position(10, 10);
      sprite.map_world_to_screen();
      sprite.draw();
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          const Uint32 cell = read_pixel(reference.get(), int(frame) * 4 + x, y);
          const Uint32 want = keyed && cell == sprite.get_colour_key() ? backdrop : cell;
          ASSERT_EQ(read_pixel(screen, 10 + x, 10 + y), want)
              << "frame " << frame << " pixel " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
