// Animation: ranges, looping and finite animations, the record stack and
// self-removing animations, as timelines of shown frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Display.h"
#include "TestClock.h"
#include "ZKSprite.h"

namespace {

// A sprite that notes the frame number it shows while its hook runs.
class RecordingSprite : public ZKSprite {
 public:
  using ZKSprite::ZKSprite;
  void animation_callback() override { seen_in_hook.push_back(get_currentFrame()); }
  std::vector<unsigned int> seen_in_hook;
};

class Animation : public ::testing::Test {
 protected:
  void SetUp() override { test_clock::set(0); }

  // A sheet of `frames` 2x2 frames side by side.
  std::string sheet(unsigned int frames) {
    return write_bmp("strip" + std::to_string(frames) + ".bmp", int(frames) * 2, 2,
                     [](int x, int) { return Rgb{Uint8(10 + x), 50, 50}; });
  }

  // Calls animate() once per expected frame and compares the frames shown.
  static void expect_steps(ZKSprite& sprite, const std::vector<unsigned int>& frames) {
    std::vector<unsigned int> shown;
    for (size_t i = 0; i < frames.size(); ++i) {
      sprite.animate();
      shown.push_back(sprite.get_currentFrame());
    }
    EXPECT_EQ(shown, frames);
  }

  Display display{32};
};

TEST_F(Animation, RangesAreClampedToTheFramesThereAre) {
  ZKSprite sprite(sheet(5).c_str(), 5);
  const struct { unsigned from, to, first_shown; std::vector<unsigned> steps; } cases[] = {
      {7, 2, 4, {4, 4}},          // from past the end, to below it: 4..4
      {1, 3, 1, {2, 3, 1, 2}},
      {3, 1, 3, {3, 3}},          // an inverted range collapses to its first frame
      {2, 99, 2, {3, 4, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
    sprite.set_animation_subset(c.from, c.to);
    EXPECT_EQ(sprite.get_currentFrame(), c.first_shown);
    sprite.set_auto_animate(10);
    expect_steps(sprite, c.steps);
  }
}

// With no animation started, a step on an inverted range stays on its
// first frame, which is also its last.
TEST_F(Animation, AnInvertedRangeCollapsesToItsFirstFrame) {
  ZKSprite sprite(sheet(5).c_str(), 5);
  sprite.set_animation_subset(3, 1);
  expect_steps(sprite, {3, 3});
}

// Right after construction the range is every frame: an endless animation
// wraps after the last one, a finite one plays to the last one and returns
// to the idle record, and on a sprite whose sheet did not load a finite
// animation still runs out.
TEST_F(Animation, ANewSpriteAnimatesOverAllItsFrames) {
  ZKSprite endless(sheet(4).c_str(), 4);
  endless.set_auto_animate(10);
  expect_steps(endless, {1, 2, 3, 0, 1});

  ZKSprite finite(sheet(4).c_str(), 4);
  finite.set_auto_animate(10, 1);
  expect_steps(finite, {1, 2, 3, 0});
  EXPECT_EQ(finite.get_animation_depth(), 1u);
  EXPECT_EQ(finite.get_animate_interval(), 0u) << "back to the idle record";

  ZKSprite unloaded((temp_dir() + "/no-such-sheet.bmp").c_str(), 1);
  ASSERT_FALSE(unloaded.is_loaded());
  unloaded.set_auto_animate(10, 1);
  for (int i = 0; i < 3; ++i) unloaded.animate();
  EXPECT_EQ(unloaded.get_animation_depth(), 1u);
  EXPECT_EQ(unloaded.get_animate_interval(), 0u) << "the finite animation ran out";
}

// initialize_sprite ends whatever animation ran: a self-removing one no
// longer removes the sprite, an endless one no longer wraps, a finite one
// has no passes left, and the timer is off. Steps then stop on the range's
// last frame.
TEST_F(Animation, InitializeEndsTheRunningAnimation) {
  const struct {
    const char* name;
    void (*start)(ZKSprite&);
  } cases[] = {
      {"self-removing, two passes", [](ZKSprite& s) { s.set_auto_destruct(0, 2, 10, 2); }},
      {"endless", [](ZKSprite& s) {
         s.set_animation_subset(0, 2);
         s.set_auto_animate(10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZKSprite sprite(sheet(4).c_str(), 4);
    c.start(sprite);
    sprite.initialize_sprite();
    EXPECT_FALSE(sprite.is_auto_destructing());
    EXPECT_EQ(sprite.get_animate_interval(), 0u);
    expect_steps(sprite, {1, 2, 2, 2, 2, 2, 2});
    EXPECT_TRUE(sprite.is_visible());
  }
}

TEST_F(Animation, LoopingAnimationRepeatsItsRange) {
  ZKSprite sprite(sheet(5).c_str(), 5);
  sprite.set_animation_subset(2, 4);
  sprite.set_auto_animate(10);
  EXPECT_EQ(sprite.get_currentFrame(), 2u);
  expect_steps(sprite, {3, 4, 2, 3, 4, 2, 3});
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
}

TEST_F(Animation, AnimationStepsFollowTheTimer) {
  test_clock::set(100);
  ZKSprite sprite(sheet(4).c_str(), 4);
  sprite.set_animation_subset(0, 3);
  sprite.set_auto_animate(30);
  const std::pair<Uint32, unsigned> timeline[] = {
      {110, 0}, {130, 0}, {131, 1}, {161, 1}, {162, 2}, {5000, 3}, {5001, 3}, {5030, 3}, {5031, 0}};
  for (const auto& [clock, frame] : timeline) {
    test_clock::set(clock);
    sprite.update_everything();
    EXPECT_EQ(sprite.get_currentFrame(), frame) << "at " << clock << " ms";
  }
}

TEST_F(Animation, FiniteAnimationReturnsToTheOneBelow) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  sprite.set_animation_subset(2, 4);
  sprite.set_auto_animate(10);
  sprite.animate();  // the loop has moved on to frame 3 when it is interrupted
  sprite.set_animation_subset(5, 6);
  sprite.set_auto_animate(20, 2);
  EXPECT_EQ(sprite.get_animation_depth(), 2u);
  EXPECT_EQ(sprite.get_animate_interval(), 20u);
  // Two passes of 5..6, then the loop again from the frame it was started at.
  expect_steps(sprite, {6, 5, 6, 2, 3, 4, 2});
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
  EXPECT_EQ(sprite.get_animate_interval(), 10u);
}

TEST_F(Animation, InterruptedFiniteAnimationPlaysAllItsPassesAgain) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  sprite.set_animation_subset(0, 1);
  sprite.set_auto_animate(10, 2);  // on top of the idle record
  sprite.animate();                // 1
  sprite.animate();                // 0: second pass
  sprite.set_animation_subset(6, 6);
  sprite.set_auto_animate(10, 1);
  expect_steps(sprite, {0, 1, 0, 1, 0});
  // Then back to the idle record: frame 0 of the whole range, stopped.
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
  EXPECT_EQ(sprite.get_animate_interval(), 0u);
}

TEST_F(Animation, AFullStackOverwritesItsTopRecord) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  EXPECT_EQ(sprite.get_animation_depth(), 1u) << "the idle record";
  const unsigned ranges[][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 6}, {7, 7}};
  for (const auto& r : ranges) {
    sprite.set_animation_subset(r[0], r[1]);
    sprite.set_auto_animate(10, 1);
  }
  EXPECT_EQ(sprite.get_animation_depth(), 4u);
  // The fifth (7..7) ends, then the second (2..3) resumes, then the first,
  // then the idle record.
  expect_steps(sprite, {2, 3, 0, 1, 0});
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
  EXPECT_EQ(sprite.get_animate_interval(), 0u);
}

TEST_F(Animation, LoopingAnimationDiscardsEverySavedRecord) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  for (int i = 0; i < 3; ++i) sprite.set_auto_animate(10, 2);
  EXPECT_EQ(sprite.get_animation_depth(), 4u);
  sprite.set_animation_subset(1, 2);
  sprite.set_auto_animate(10);
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
  sprite.pop_animation_stack();
  EXPECT_EQ(sprite.get_animation_depth(), 0u);
  sprite.pop_animation_stack();
  EXPECT_EQ(sprite.get_animation_depth(), 0u) << "popping an empty stack leaves it empty";
  sprite.clear_animation_stack();
  EXPECT_EQ(sprite.get_animation_depth(), 0u);
}

TEST_F(Animation, PopRestoresTheRecordBelow) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  sprite.set_animation_subset(3, 5);
  sprite.set_auto_animate(40, 3);
  sprite.animate();
  sprite.set_animation_subset(6, 7);
  sprite.push_animation_stack();  // a copy of the running state, range 6..7
  EXPECT_EQ(sprite.get_animation_depth(), 3u);
  sprite.pop_animation_stack();
  EXPECT_EQ(sprite.get_currentFrame(), 3u) << "the frame the record was pushed with";
  EXPECT_EQ(sprite.get_animate_interval(), 40u);
  expect_steps(sprite, {4, 5, 3});
}

// A finite animation that runs out with nothing below it stops on its last
// frame; its pass count does not wrap around into an endless animation.
TEST_F(Animation, RunOutWithNothingBelowStopsOnTheLastFrame) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  sprite.clear_animation_stack();
  sprite.set_animation_subset(1, 2);
  sprite.set_auto_animate(10, 1);
  expect_steps(sprite, {2, 2, 2});
  EXPECT_EQ(sprite.get_animation_depth(), 0u);
  EXPECT_EQ(sprite.get_animate_interval(), 0u) << "the timer stops";
  expect_steps(sprite, std::vector<unsigned>(20, 2));

  // Popping the last record by hand leads to the same end.
  ZKSprite other(sheet(8).c_str(), 8);
  other.clear_animation_stack();
  other.set_animation_subset(4, 5);
  other.set_auto_animate(10, 2);
  other.pop_animation_stack();
  EXPECT_EQ(other.get_animation_depth(), 0u);
  expect_steps(other, {5, 4, 5, 5, 5});
}

TEST_F(Animation, StepsOnTheIdleStateStopAtTheLastFrame) {
  ZKSprite sprite(sheet(4).c_str(), 4);
  expect_steps(sprite, {1, 2, 3, 3, 3, 3});
  EXPECT_EQ(sprite.get_animation_depth(), 1u) << "the idle record stays";
  // The idle timer never fires.
  test_clock::set(100000);
  sprite.set_currentFrame(0);
  sprite.update_everything();
  EXPECT_EQ(sprite.get_currentFrame(), 0u);
}

TEST_F(Animation, SelfRemovingAnimationHidesAndStopsTheSprite) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  sprite.set_velocities(3, 4);
  sprite.set_accelerations(1, 1);
  sprite.set_auto_move(100000);  // switched on, not yet due
  sprite.set_auto_accelerate(100000);
  test_clock::set(5000);
  sprite.set_auto_destruct(0, 3, 50);
  sprite.set_auto_destruct(5, 7, 1);  // ignored while one runs
  EXPECT_TRUE(sprite.is_auto_destructing());
  const struct { Uint32 clock; unsigned frame; bool visible; } timeline[] = {
      {5000, 1, true},   // long since construction: the very next update steps
      {5050, 1, true},   // 50 ms is not more than 50
      {5051, 2, true},
      {5102, 3, true},
      {5153, 4, false},  // one past the range, hidden
      {9000, 4, false},
  };
  for (const auto& t : timeline) {
    test_clock::set(t.clock);
    sprite.update_everything();
    EXPECT_EQ(sprite.get_currentFrame(), t.frame) << "at " << t.clock;
    EXPECT_EQ(sprite.is_visible(), t.visible) << "at " << t.clock;
  }
  EXPECT_FALSE(sprite.is_auto_destructing());
  EXPECT_EQ(sprite.get_move_interval(), 0u);
  EXPECT_EQ(sprite.get_accelerate_interval(), 0u);
  EXPECT_EQ(sprite.get_animate_interval(), 0u);
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
  EXPECT_EQ(sprite.get_x_velocity(), 3.0f) << "velocities stay as they were";
  EXPECT_EQ(sprite.get_x_acceleration(), 1.0f);
  // A new self-removing animation may start now and shows the sprite again.
  sprite.set_auto_destruct(0, 1, 10);
  EXPECT_TRUE(sprite.is_visible());
}

TEST_F(Animation, SelfRemovalEndsOnePastTheRangeLimitedToTheSheet) {
  const struct { unsigned frames, last_in_range, ends_on; } cases[] = {
      {8, 3, 4}, {4, 3, 3}, {8, 7, 7}};
  for (const auto& c : cases) {
    RecordingSprite sprite(sheet(c.frames).c_str(), c.frames);
    sprite.set_auto_destruct(0, c.last_in_range, 50, 0);  // 0 passes plays one
    for (unsigned i = 0; i <= c.last_in_range; ++i) sprite.animate();
    EXPECT_FALSE(sprite.is_visible());
    EXPECT_EQ(sprite.get_currentFrame(), c.ends_on) << c.frames << " frames";
    // The hook ran before the frame was limited.
    EXPECT_EQ(sprite.seen_in_hook.back(), c.last_in_range + 1);
  }
}

TEST_F(Animation, RetimingASelfRemovingAnimationAddsNoRecord) {
  ZKSprite sprite(sheet(8).c_str(), 8);
  sprite.set_auto_destruct(0, 1, 50, 1);
  sprite.set_auto_animate(7, 3);
  EXPECT_EQ(sprite.get_animation_depth(), 1u);
  EXPECT_EQ(sprite.get_animate_interval(), 7u);
  expect_steps(sprite, {1, 0, 1, 0, 1});
  EXPECT_TRUE(sprite.is_visible());
  sprite.animate();
  EXPECT_FALSE(sprite.is_visible()) << "three passes, then removed";

  ZKSprite forever(sheet(8).c_str(), 8);
  forever.set_auto_destruct(0, 1, 50, 1);
  forever.set_auto_animate(7, 0);  // loops without end: never removed
  expect_steps(forever, {1, 0, 1, 0, 1, 0});
  EXPECT_TRUE(forever.is_visible());
  forever.pop_animation_stack();
  EXPECT_EQ(forever.get_animation_depth(), 1u) << "pops do nothing while it runs";
}

TEST_F(Animation, HookSeesTheUnlimitedFrame) {
  RecordingSprite sprite(sheet(3).c_str(), 3);
  sprite.set_animation_subset(0, 2);
  sprite.set_auto_animate(10);
  for (int i = 0; i < 4; ++i) sprite.animate();
  EXPECT_EQ(sprite.seen_in_hook, (std::vector<unsigned>{1, 2, 0, 1}));
}

}  // namespace
