// The test kit that the tests, the fuzzers and the benchmarks share: its
// clock's switches (the benchmarks' frozen, unrecorded sleeps) and its pixel
// reader and BMP writer at every depth, against SDL's own calls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "TestClock.h"

namespace {

// Puts the clock's switches back for the tests that follow.
class KitClock : public ::testing::Test {
 protected:
  void SetUp() override {
    test_clock::set(500);
    test_clock::clear_delays();
  }
  void TearDown() override {
    test_clock::set_frozen(false);
    test_clock::set_recording(true);
    test_clock::set_delay_hook(nullptr);
  }
};

Uint32 clock_seen_by_hook = 0;
Uint32 sleep_seen_by_hook = 0;

TEST_F(KitClock, SleepsMoveTheClockUnlessFrozenAndAreRecordedUnlessTurnedOff) {
  const struct {
    const char* name;
    bool frozen, recording;
    Uint32 after;                  // the clock after SDL_Delay(5) from 500
    std::vector<Uint32> recorded;  // delays() afterwards
  } cases[] = {
      {"default", false, true, 505, {5}},
      {"frozen", true, true, 500, {5}},
      {"not recording", false, false, 505, {}},
      {"frozen, not recording", true, false, 500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_clock::set(500);
    test_clock::clear_delays();
    test_clock::set_frozen(c.frozen);
    test_clock::set_recording(c.recording);
    SDL_Delay(5);
    EXPECT_EQ(SDL_GetTicks(), c.after);
    EXPECT_EQ(test_clock::delays(), c.recorded);
    // Setting and advancing move even a frozen clock.
    test_clock::advance(7);
    EXPECT_EQ(test_clock::now(), c.after + 7);
  }
}

TEST_F(KitClock, TheHookRunsAfterTheClockHasMovedAndWrapsLikeSdlsCounter) {
  test_clock::set(0xFFFFFFFEu);
  test_clock::set_delay_hook([](Uint32 ms) {
    sleep_seen_by_hook = ms;
    clock_seen_by_hook = test_clock::now();
  });
  SDL_Delay(5);
  EXPECT_EQ(sleep_seen_by_hook, 5u);
  EXPECT_EQ(clock_seen_by_hook, 3u);
  EXPECT_EQ(test_clock::delays(), std::vector<Uint32>{5});
}

class KitPixels : public DepthTest {};
INSTANTIATE_TEST_SUITE_P(Depths, KitPixels, ::testing::ValuesIn(kDepths), depth_name);

// Every pixel read back is the value SDL mapped and filled it with, one
// rectangle of each colour; outside the surface the reader answers 0.
TEST_P(KitPixels, ReadsBackWhatSdlWrote) {
  SDL_Surface* screen = display.screen();
  ASSERT_TRUE(screen);
  const Rgb colours[] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 120, 40}};
  std::vector<Uint32> want(static_cast<size_t>(screen->w) * screen->h, SDL_MapRGB(screen->format, 0, 0, 0));
  fill(screen, want[0]);
  for (int i = 0; i < 5; ++i) {
    const Uint32 v = SDL_MapRGB(screen->format, colours[i].r, colours[i].g, colours[i].b);
    SDL_Rect r = {Sint16(10 + 60 * i), Sint16(5 + 30 * i), 7, 3};
    SDL_FillRect(screen, &r, v);
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) want[static_cast<size_t>(y) * screen->w + x] = v;
  }
  EXPECT_EQ(all_pixels(screen), want);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(read_pixel(screen, 10 + 60 * i, 5 + 30 * i), want[static_cast<size_t>(5 + 30 * i) * screen->w + 10 + 60 * i]);
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {screen->w, 0}, {0, screen->h}})
    EXPECT_EQ(read_pixel(screen, x, y), 0u) << x << "," << y;
  EXPECT_EQ(read_pixel(nullptr, 0, 0), 0u);
}

// A written BMP loads, through SDL, as exactly the colours asked for.
TEST(KitBmp, WritesTheBmpItWasAskedFor) {
  Display display(32);
  const auto colour = [](int x, int y) { return Rgb{Uint8(40 * x), Uint8(60 * y), Uint8(x + y)}; };
  const std::string path = write_bmp("kit.bmp", 5, 3, colour);
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(SDL_LoadBMP(path.c_str()), &SDL_FreeSurface);
  ASSERT_TRUE(loaded) << SDL_GetError();
  ASSERT_EQ(loaded->w, 5);
  ASSERT_EQ(loaded->h, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(colour_of(loaded.get(), read_pixel(loaded.get(), x, y)), colour(x, y)) << x << "," << y;
}

}  // namespace
