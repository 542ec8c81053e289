// The engine at the edges of what its headers promise, at every depth: an
// animation stack filled and pushed past full while the sprite moves and
// animates, a null sheet asked for the display, and frames taller or wider
// than a rectangle's 16-bit size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Runtime.h"
#include "TestClock.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace {

// A strip of `frames` 2x2 frames side by side, each its own colour.
std::string strip(unsigned int frames) {
  return write_bmp("edge-strip" + std::to_string(frames) + ".bmp", int(frames) * 2, 2,
                   [](int x, int) { return Rgb{Uint8(40 + 20 * (x / 2)), 200, 90}; });
}

// A 24-bit BMP of w x h pixels, all light grey, written byte by byte: SDL
// makes no surface of 65,536 rows or columns to save one from.
std::string big_bmp(int w, int h) {
  const std::string path = temp_dir() + "/edge-" + std::to_string(w) + "x" + std::to_string(h) + ".bmp";
  const Uint32 row = (Uint32(w) * 3 + 3) / 4 * 4, data = row * Uint32(h);
  std::string bmp = "BM";
  const auto put = [&bmp](Uint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(char(v >> (8 * i) & 0xFF));
  };
  put(54 + data, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(Uint32(w), 4);
  put(Uint32(h), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(data, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  bmp.append(data, char(0xC8));
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
  if (f) std::fclose(f);
  if (!ok) ADD_FAILURE() << "writing " << path;
  return path;
}

using EngineEdges = DepthTest;
INSTANTIATE_TEST_SUITE_P(Depths, EngineEdges, ::testing::ValuesIn(kDepths), depth_name);

// On a new sprite, whose idle record lies at the bottom, each finite
// animation adds a record until there are four; every further one takes the
// top record's place. When the last one started ends, the one two below the
// top resumes (the third and later ones were overwritten), then the one
// below that, then the idle record.
TEST_P(EngineEdges, AFullAnimationStackTakesNoFifthRecord) {
  const std::string file = strip(8);
  const unsigned ranges[][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 6}, {7, 7}, {5, 5}};
  for (size_t pushes = 1; pushes <= 6; ++pushes) {
    SCOPED_TRACE(std::to_string(pushes) + " animations started");
    ZKSprite sprite(file.c_str(), 8);
    for (size_t i = 0; i < pushes; ++i) {
      sprite.set_animation_subset(ranges[i][0], ranges[i][1]);
      sprite.set_auto_animate(10, 1);
      EXPECT_EQ(sprite.get_animation_depth(), std::min<unsigned>(unsigned(i) + 2, 4u))
          << "after animation " << i + 1;
    }
    // Step until the idle record is back: the frames shown on the way.
    std::vector<unsigned> shown;
    for (int i = 0; i < 12 && sprite.get_animation_depth() > 1; ++i) {
      sprite.animate();
      shown.push_back(sprite.get_currentFrame());
    }
    const unsigned last = ranges[pushes - 1][1];
    std::vector<unsigned> want;
    // The running one's remaining frames, then the records below it.
    for (unsigned f = ranges[pushes - 1][0] + 1; f <= last; ++f)
      want.push_back(f);
    const size_t below = std::min<size_t>(pushes - 1, 2);  // records 1 and 2 hold animations 1 and 2
    for (size_t r = below; r > 0; --r) {
      want.push_back(ranges[r - 1][0]);
      for (unsigned f = ranges[r - 1][0] + 1; f <= ranges[r - 1][1]; ++f) want.push_back(f);
    }
    want.push_back(0);  // the idle record's frame
    EXPECT_EQ(shown, want);
    EXPECT_EQ(sprite.get_animation_depth(), 1u);
    EXPECT_EQ(sprite.get_animate_interval(), 0u) << "the idle record: no animation runs";
  }
}

// Starting animations onto a full stack leaves the sprite's timers alone: a
// sprite that moves and animates while five are started keeps moving as a
// twin that had only three does, and steps its frames as a twin that only
// started the last one does, pass for pass, and is drawn where they are.
TEST_P(EngineEdges, AnimationsStartedOntoAFullStackLeaveMovementAndTimingAlone) {
  const std::string file = strip(8);
  ZKSprite full(file.c_str(), 8), three(file.c_str(), 8), last_only(file.c_str(), 8);
  for (ZKSprite* s : {&full, &three, &last_only}) {
    s->set_velocities(1.5f, 0.5f);
    s->set_auto_move(20);
    s->set_world_position(10, 20);
  }
  // Long animations, so that none runs out during the test.
  const unsigned ranges[][2] = {{1, 2}, {3, 4}, {5, 6}, {2, 5}, {4, 7}};
  for (int i = 0; i < 5; ++i) {
    full.set_animation_subset(ranges[i][0], ranges[i][1]);
    full.set_auto_animate(30, 1000);
    if (i < 3) {
      three.set_animation_subset(ranges[i][0], ranges[i][1]);
      three.set_auto_animate(30, 1000);
    }
  }
  last_only.set_animation_subset(4, 7);
  last_only.set_auto_animate(30, 1000);
  ASSERT_EQ(full.get_animation_depth(), 4u);
  int moves = 0, steps = 0;
  float x = full.world_x;
  unsigned frame = full.get_currentFrame();
  for (int pass = 0; pass < 120; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    test_clock::advance(5);
    for (ZKSprite* s : {&full, &three, &last_only}) s->update_everything();
    ASSERT_EQ(full.world_x, three.world_x);
    ASSERT_EQ(full.world_y, three.world_y);
    ASSERT_EQ(full.get_currentFrame(), last_only.get_currentFrame());
    SDL_Rect a{}, b{};
    ASSERT_TRUE(full.drawn_rect(&a));
    ASSERT_TRUE(three.drawn_rect(&b));
    ASSERT_EQ(a.x, b.x);
    ASSERT_EQ(a.y, b.y);
    moves += full.world_x != x;
    steps += full.get_currentFrame() != frame;
    x = full.world_x;
    frame = full.get_currentFrame();
  }
  // 600 ms: a move every 25 ms (more than 20 passed), a step every 35.
  EXPECT_EQ(moves, 24);
  EXPECT_EQ(steps, 17);
  EXPECT_EQ(full.get_animation_depth(), 4u);
  EXPECT_EQ(full.get_animate_interval(), 30u);
}

// A record holds the frame shown when it was pushed, which need not be its
// range's first: a looping animation retimed part-way, or a state pushed
// by hand part-way, resumes at that frame when the animation started over
// it ends.
TEST_P(EngineEdges, AnAnimationResumesAtTheFrameItsRecordWasPushedAt) {
  const std::string file = strip(8);
  {
    SCOPED_TRACE("a looping animation retimed at frame 4");
    ZKSprite sprite(file.c_str(), 8);
    sprite.set_animation_subset(2, 5);
    sprite.set_auto_animate(10);
    sprite.animate();
    sprite.animate();
    ASSERT_EQ(sprite.get_currentFrame(), 4u);
    sprite.set_auto_animate(20);  // the same loop, slower: its one record now holds frame 4
    sprite.set_animation_subset(6, 7);
    sprite.set_auto_animate(10, 1);
    std::vector<unsigned> shown;
    for (int i = 0; i < 5; ++i) {
      sprite.animate();
      shown.push_back(sprite.get_currentFrame());
    }
    EXPECT_EQ(shown, (std::vector<unsigned>{7, 4, 5, 2, 3}));
    EXPECT_EQ(sprite.get_animate_interval(), 20u);
  }
  {
    SCOPED_TRACE("a finite animation pushed by hand at frame 2");
    ZKSprite sprite(file.c_str(), 8);
    sprite.set_animation_subset(0, 3);
    sprite.set_auto_animate(10, 2);
    sprite.animate();
    sprite.animate();
    sprite.push_animation_stack();  // a copy of the running state, at frame 2
    sprite.set_animation_subset(6, 6);
    sprite.set_auto_animate(10, 1);
    sprite.animate();  // the one-frame animation ends
    EXPECT_EQ(sprite.get_currentFrame(), 2u);
    EXPECT_EQ(sprite.get_animation_depth(), 3u);
  }
}

// A sheet converted for another video mode finds its way back: with the
// first mode set again, the converted sheet asked for the display gives the
// sheet as loaded (the same one, not a third), and the new mode's
// conversion is shared while it lives. Every pair of depths.
TEST_P(EngineEdges, ASheetConvertedForAnotherModeComesBackToTheLoadedOne) {
  for (const int other : kDepths) {
    if (other == GetParam()) continue;
    SCOPED_TRACE("by way of " + std::to_string(other) + " bpp");
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, GetParam(), 0));
    const std::shared_ptr<ZKSheet> loaded = ZKSheet::load(strip(3).c_str());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, other, 0));
    const std::shared_ptr<ZKSheet> converted = ZKSheet::for_display(loaded);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted != loaded);
    EXPECT_TRUE(converted->in_display_format());
    EXPECT_EQ(converted->surface()->format->BitsPerPixel, other);
    EXPECT_TRUE(ZKSheet::for_display(loaded) == converted) << "made once and shared";
    EXPECT_TRUE(ZKSheet::for_display(converted) == converted);
    ASSERT_TRUE(SDL_SetVideoMode(320, 240, GetParam(), 0));
    if (!loaded->in_display_format()) continue;  // a new display surface: nothing to come back to
    EXPECT_TRUE(ZKSheet::for_display(converted) == loaded) << "not the sheet as loaded";
    EXPECT_TRUE(ZKSheet::for_display(loaded) == loaded);
  }
}

// A null sheet asked for the display gives null, with a display and with
// none; a sheet already in the display's format is itself.
TEST_P(EngineEdges, ANullSheetIsNullForAnyDisplay) {
  EXPECT_EQ(ZKSheet::for_display(nullptr), nullptr);
  const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(strip(2).c_str());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(ZKSheet::for_display(sheet) == sheet);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(ZKSheet::for_display(nullptr), nullptr) << "without a video mode";
  EXPECT_EQ(ZKSheet::for_display(sheet), nullptr) << "a sheet with no display to convert to";
}

// Where a frame is drawn holds at most the 65,535 rows or columns a
// rectangle's size can say; a frame that big is drawn from its corner. Only
// sdl12-compat decodes sheets of 65,536 rows or more; a sheet that is not
// decoded gives a sprite drawn nowhere.
TEST_P(EngineEdges, ADrawnRectangleHoldsAtMost65535RowsOrColumns) {
  const struct {
    int w, h;
  } sizes[] = {{1, 65535}, {1, 65536}, {1, 70000}, {65535, 1}, {65536, 1}, {70000, 1}};
  int loaded_beyond = 0;
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const std::string path = big_bmp(s.w, s.h);
    ZKSprite sprite(path.c_str(), 1);
    sprite.set_world_position(7, 3);
    sprite.map_world_to_screen();
    SDL_Rect where{-1, -1, 9, 9};
    if (!sprite.is_loaded()) {
      EXPECT_FALSE(sprite.drawn_rect(&where));
      continue;
    }
    loaded_beyond += s.w > 65535 || s.h > 65535;
    EXPECT_EQ(sprite.get_width(), s.w);
    EXPECT_EQ(sprite.get_height(), s.h);
    ASSERT_TRUE(sprite.drawn_rect(&where));
    EXPECT_EQ(where.x, 7);
    EXPECT_EQ(where.y, 3);
    EXPECT_EQ(where.w, std::min(s.w, 65535));
    EXPECT_EQ(where.h, std::min(s.h, 65535));
  }
  if (runtime::on_sdl12_compat()) {
    EXPECT_GT(loaded_beyond, 0) << "sdl12-compat decoded no sheet of more than 65,535 rows or columns";
  }
}

}  // namespace
