// The pass that draws only what changed, checked against the full redraw.
//
// This program alone is linked with --wrap=SDL_Flip,SDL_UpdateRects,
// SDL_UpdateRect: every call the game makes to show its picture also copies
// what it shows (the whole screen for a flip, the rectangles of an update)
// into a model of the picture shown. A long seeded game is played twice on
// the test clock, once with full_redraw_pass and once with pass; after every
// pass both the display surface and the picture shown must be byte for byte
// the full redraw's. SDL_SetClipRect is wrapped too, to see where a pass
// repaints; run() is driven to its end by a Start pushed from a pass's
// sleep, and a game is started a second time.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "PadButtons.h"
#include "Player.h"
#include "Runtime.h"
#include "TestClock.h"
#include "WorkingDirectory.h"

namespace {

// A picture: the display surface's rows without their padding.
using Picture = std::vector<Uint8>;

int row_bytes(const SDL_Surface* s) { return s->w * s->format->BytesPerPixel; }

Picture capture(SDL_Surface* s) {
  Picture p(static_cast<size_t>(row_bytes(s)) * s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&p[static_cast<size_t>(y) * row_bytes(s)],
                static_cast<const Uint8*>(s->pixels) + y * s->pitch, row_bytes(s));
  SDL_UnlockSurface(s);
  return p;
}

// What has been handed to SDL to show, and how.
struct ShownModel {
  Picture picture;
  int flips = 0;
  int update_calls = 0;       // SDL_UpdateRects and SDL_UpdateRect
  long long updated_pixels = 0;
  std::string bad_rect;       // the first rectangle outside the screen or empty
  // The clip rectangles set on the display (none for a reset) and the
  // rectangles of the SDL_UpdateRects calls, since a test last cleared them.
  std::vector<SDL_Rect> clips, updated;

  void copy(SDL_Surface* s, int x, int y, int w, int h) {
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > s->w || y + h > s->h) {
      if (bad_rect.empty())
        bad_rect = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                   std::to_string(h);
      return;
    }
    picture.resize(static_cast<size_t>(row_bytes(s)) * s->h);
    const int bpp = s->format->BytesPerPixel;
    SDL_LockSurface(s);
    for (int row = y; row < y + h; ++row)
      std::memcpy(&picture[static_cast<size_t>(row) * row_bytes(s) + x * bpp],
                  static_cast<const Uint8*>(s->pixels) + row * s->pitch + x * bpp,
                  static_cast<size_t>(w) * bpp);
    SDL_UnlockSurface(s);
    updated_pixels += static_cast<long long>(w) * h;
  }
};
ShownModel shown;

}  // namespace

extern "C" {
int __real_SDL_Flip(SDL_Surface* screen);
void __real_SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects);
void __real_SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
SDL_bool __real_SDL_SetClipRect(SDL_Surface* surface, const SDL_Rect* rect);
void __real_SDL_Quit(void);

// An SDL whose video outlives the game's shutdown, as when another part of
// the process still uses it: while this is set, SDL_Quit quits every other
// subsystem, and setting the same video mode again keeps the display surface.
bool video_outlives_quit = false;
void __wrap_SDL_Quit(void) {
  if (!video_outlives_quit) return __real_SDL_Quit();
  SDL_QuitSubSystem(SDL_INIT_EVERYTHING & ~static_cast<Uint32>(SDL_INIT_VIDEO));
}

SDL_bool __wrap_SDL_SetClipRect(SDL_Surface* surface, const SDL_Rect* rect) {
  if (rect && surface == SDL_GetVideoSurface()) shown.clips.push_back(*rect);
  return __real_SDL_SetClipRect(surface, rect);
}

int __wrap_SDL_Flip(SDL_Surface* screen) {
  ++shown.flips;
  shown.copy(screen, 0, 0, screen->w, screen->h);
  return __real_SDL_Flip(screen);
}
void __wrap_SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects) {
  ++shown.update_calls;
  if (count <= 0 && shown.bad_rect.empty()) shown.bad_rect = "an update of no rectangles";
  shown.updated.insert(shown.updated.end(), rects, rects + (count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) shown.copy(screen, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
  __real_SDL_UpdateRects(screen, count, rects);
}
void __wrap_SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  ++shown.update_calls;
  if (x == 0 && y == 0 && w == 0 && h == 0) {
    shown.copy(screen, 0, 0, screen->w, screen->h);
  } else {
    shown.copy(screen, x, y, static_cast<int>(w), static_cast<int>(h));
  }
  __real_SDL_UpdateRect(screen, x, y, w, h);
}
}  // extern "C"

namespace {

// The pictures of one run, pass by pass, as the bytes each pass changed.
class PictureLog {
 public:
  void record(const Picture& before, const Picture& after, int row) {
    passes_.push_back(runs_.size());
    for (size_t start = 0; start < after.size(); start += row) {
      if (std::memcmp(&before[start], &after[start], row) == 0) continue;
      size_t i = start;
      const size_t end = start + row;
      while (i < end) {
        if (before[i] == after[i]) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < end && before[j] != after[j]) ++j;
        runs_.push_back({i, j - i, bytes_.size()});
        bytes_.insert(bytes_.end(), after.begin() + i, after.begin() + j);
        i = j;
      }
    }
  }
  // Turns the picture after pass - 1 into the one after `pass`.
  void replay(size_t pass, Picture* picture) const {
    const size_t end = pass + 1 < passes_.size() ? passes_[pass + 1] : runs_.size();
    for (size_t r = passes_[pass]; r < end; ++r)
      std::memcpy(&(*picture)[runs_[r].offset], &bytes_[runs_[r].data], runs_[r].length);
  }
  bool changed(size_t pass) const {
    const size_t end = pass + 1 < passes_.size() ? passes_[pass + 1] : runs_.size();
    return end > passes_[pass];
  }
  size_t passes() const { return passes_.size(); }

 private:
  struct Run {
    size_t offset, length, data;
  };
  std::vector<size_t> passes_;  // first run of each pass
  std::vector<Run> runs_;
  std::vector<Uint8> bytes_;
};

// Where on the screen a sprite is drawn, or an empty box.
SDL_Rect drawn(const ZKSprite& s) {
  SDL_Rect r{0, 0, 0, 0};
  s.drawn_rect(&r);
  return r;
}
bool meet(const SDL_Rect& a, const SDL_Rect& b) {
  return a.w && b.w && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The situations the scripts must reach, counted in passes.
struct Reached {
  int ball_under_right_bat = 0, ball_under_left_bat = 0;
  int ball_over_left_score = 0, ball_over_right_score = 0;
  int ball_at_left_edge = 0, ball_at_right_edge = 0, ball_at_top = 0, ball_at_bottom = 0;
  int bat_at_top = 0, bat_at_bottom = 0;
  int pauses = 0;
  int left_score = 0, right_score = 0;

  void count(const game::Game& g) {
    const SDL_Rect ball = drawn(*g.ball());
    ball_under_right_bat += meet(ball, drawn(*g.right_bat()));
    ball_under_left_bat += meet(ball, drawn(*g.left_bat()));
    // A score's first two cells.
    ball_over_left_score += meet(ball, SDL_Rect{game::kLeftScoreX, game::kScoreRow, 26, 16});
    ball_over_right_score += meet(ball, SDL_Rect{game::kRightScoreX, game::kScoreRow, 26, 16});
    ball_at_left_edge += ball.w && ball.x <= 1;
    ball_at_right_edge += ball.w && ball.x + ball.w > 320;
    ball_at_top += ball.w && ball.y <= 2;
    ball_at_bottom += ball.w && ball.y + ball.h >= 237;
    for (const ZKSprite* bat : {g.left_bat(), g.right_bat()}) {
      bat_at_top += bat->get_y() == 1;
      bat_at_bottom += bat->get_y() == 240 - bat->get_height() - 1;
    }
    left_score = g.left_score();
    right_score = g.right_score();
  }
};

// Seeded input for both bats, the same in both runs: in stretches of 30 to
// 400 passes each side follows the ball, wanders (presses and lets go at
// random) or rests, so that rallies, misses and bats at their limits all come.
class Script {
 public:
  explicit Script(unsigned seed) : random_(seed) {}

  void before_pass(const game::Game& g) {
    for (Side& side : sides_) {
      if (side.left-- <= 0) {
        side.left = pick(30, 400);
        side.mode = pick(0, 2);
      }
      const ZKSprite& bat = side.is_left ? *g.left_bat() : *g.right_bat();
      if (side.mode == 0) {
        side.player.follow(bat, *g.ball(), true);
      } else if (side.mode == 1) {
        if (pick(0, 9) == 0) {
          side.player.follow(bat, *g.ball(), false);  // lets go
          const Uint8 button = pick(0, 1) ? side.up : side.down;
          push(test_events::joy_button(SDL_JOYBUTTONDOWN, button));
          push(test_events::joy_button(SDL_JOYBUTTONUP, pick(0, 1) ? side.up : side.down));
        }
      } else {
        side.player.follow(bat, *g.ball(), false);
      }
    }
  }

 private:
  struct Side {
    bool is_left;
    Uint8 up, down;
    Player player;
    int mode = 2;
    int left = 0;  // passes left in this stretch
  };
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  static void push(SDL_Event e) { SDL_PushEvent(&e); }

  std::mt19937 random_;
  Side sides_[2] = {
      {true, pad::kStickUp, pad::kStickDown, Player::on_pad(pad::kStickUp, pad::kStickDown)},
      {false, pad::kX, pad::kY, Player::on_pad(pad::kX, pad::kY)},
  };
};

// During the pause after a point nothing may be drawn or shown: at the
// pause, the display surface (for the pass that draws changes) and the
// picture shown must still be the previous pass's.
struct PauseCheck {
  const Picture* previous = nullptr;
  bool display_too = false;
  int flips_before = 0, updates_before = 0;
  int pauses = 0;
  std::string failure;
};
PauseCheck pause_check;

void at_sleep(Uint32 ms) {
  if (ms != game::kPointPauseMs || !pause_check.previous) return;
  ++pause_check.pauses;
  if (!pause_check.failure.empty()) return;
  if (shown.flips != pause_check.flips_before || shown.update_calls != pause_check.updates_before)
    pause_check.failure = "the screen was updated before the pause";
  else if (shown.picture != *pause_check.previous)
    pause_check.failure = "the picture shown during the pause is not the last pass's";
  else if (pause_check.display_too && capture(SDL_GetVideoSurface()) != *pause_check.previous)
    pause_check.failure = "the display was drawn on before the pause";
}

// The first byte where two pictures differ, as a pixel position.
std::string first_difference(const Picture& a, const Picture& b, const SDL_Surface* s) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) {
      const size_t row = i / row_bytes(s), column = i % row_bytes(s) / s->format->BytesPerPixel;
      return "first at pixel (" + std::to_string(column) + ", " + std::to_string(row) + ")";
    }
  }
  return a.size() == b.size() ? "none" : "sizes differ";
}

class RedrawTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(start_dir_.path().empty());
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    test_clock::set_delay_hook(at_sleep);
  }
  void TearDown() override {
    test_clock::set_delay_hook(nullptr);
    pause_check = PauseCheck{};
  }
  // A fresh process's state: the generator unseeded, the clock at 0.
  std::unique_ptr<game::Game> start_game() {
    std::srand(1);
    test_clock::set(0);
    shown = ShownModel{};
    auto g = std::make_unique<game::Game>(GetParam());
    EXPECT_TRUE(g->start()) << g->error();
    return g;
  }
  SavedWorkingDirectory start_dir_;
};

INSTANTIATE_TEST_SUITE_P(Depths, RedrawTest, ::testing::ValuesIn(kDepths), depth_name);

// The long game. 24,000 passes reach scores past 20 on both sides.
TEST_P(RedrawTest, EveryPassShowsWhatTheFullRedrawShows) {
  constexpr int kPasses = 24000;
  constexpr unsigned kSeed = 17;
  PictureLog log;
  {
    auto g = start_game();
    ASSERT_TRUE(g->screen());
    const int row = row_bytes(g->screen());
    // Both runs start the log from the same blank picture: a new display's
    // contents before the first flip are not defined.
    Picture before(capture(g->screen()).size(), 0);
    Script script(kSeed);
    pause_check.previous = &before;
    for (int pass = 0; pass < kPasses; ++pass) {
      script.before_pass(*g);
      pause_check.flips_before = shown.flips;
      pause_check.updates_before = shown.update_calls;
      g->full_redraw_pass();
      Picture after = capture(g->screen());
      ASSERT_EQ(shown.picture, after) << "the full redraw shows its picture, pass " << pass;
      log.record(before, after, row);
      before.swap(after);
    }
    ASSERT_EQ(pause_check.failure, "") << "full redraw";
  }
  pause_check = PauseCheck{};

  auto g = start_game();
  ASSERT_TRUE(g->screen());
  Picture expected(capture(g->screen()).size(), 0);
  Script script(kSeed);
  Reached reached;
  int quiet_passes = 0, updating_passes = 0;
  pause_check.previous = &expected;
  pause_check.display_too = true;
  for (int pass = 0; pass < kPasses; ++pass) {
    script.before_pass(*g);
    pause_check.flips_before = shown.flips;
    pause_check.updates_before = shown.update_calls;
    g->pass();
    ASSERT_EQ(pause_check.failure, "") << "pass " << pass;
    log.replay(static_cast<size_t>(pass), &expected);
    const Picture display = capture(g->screen());
    const auto where = [&](const Picture& p) {
      return " at pass " + std::to_string(pass) + " (" + first_difference(p, expected, g->screen()) +
             "; scores " + std::to_string(g->left_score()) + ":" + std::to_string(g->right_score()) +
             ", ball at " + std::to_string(g->ball()->get_x()) + "," +
             std::to_string(g->ball()->get_y()) + ")";
    };
    ASSERT_TRUE(display == expected) << "the display differs" << where(display);
    ASSERT_TRUE(shown.picture == expected) << "the picture shown differs" << where(shown.picture);
    ASSERT_EQ(shown.bad_rect, "") << "at pass " << pass;
    const bool updated = shown.flips != pause_check.flips_before ||
                         shown.update_calls != pause_check.updates_before;
    if (pass == 0) {
      EXPECT_EQ(shown.flips, 1) << "the first pass flips";
    } else {
      ASSERT_EQ(shown.flips, 1) << "only the first pass flips; pass " << pass;
      ASSERT_LE(shown.update_calls - pause_check.updates_before, 1) << "one update a pass";
    }
    if (!log.changed(static_cast<size_t>(pass))) ++quiet_passes;
    updating_passes += updated;
    reached.count(*g);
  }
  reached.pauses = pause_check.pauses;
  // What the script reached: each situation the pictures were compared in.
  const struct {
    const char* what;
    int reached, at_least;
  } goals[] = {
      {"left score", reached.left_score, 10},
      {"right score", reached.right_score, 10},
      {"pauses after points", reached.pauses, 20},
      {"passes with the ball under the right bat", reached.ball_under_right_bat, 1},
      {"... under the left bat", reached.ball_under_left_bat, 1},
      {"... over the left score", reached.ball_over_left_score, 1},
      {"... over the right score", reached.ball_over_right_score, 1},
      {"... at the left edge", reached.ball_at_left_edge, 1},
      {"... at the right edge", reached.ball_at_right_edge, 1},
      {"... at the top", reached.ball_at_top, 1},
      {"... at the bottom", reached.ball_at_bottom, 1},
      {"passes with a bat at the top", reached.bat_at_top, 1},
      {"... at the bottom", reached.bat_at_bottom, 1},
      {"passes that changed nothing", quiet_passes, 1},
  };
  for (const auto& goal : goals) EXPECT_GE(goal.reached, goal.at_least) << goal.what;
  RecordProperty("scores", std::to_string(reached.left_score) + ":" + std::to_string(reached.right_score));
  RecordProperty("updating_passes", updating_passes);
  RecordProperty("updated_pixels", std::to_string(shown.updated_pixels));
  std::printf("%d passes: scores %d:%d, %d pauses, %d passes updated (%lld pixels), %d with no change\n",
              kPasses, reached.left_score, reached.right_score, reached.pauses, updating_passes,
              shown.updated_pixels, quiet_passes);
}

// Passes after which nothing moves: the ball's timer off, no input. Each
// case disturbs the window, models a window that lost its picture (the
// picture shown is scribbled over) and runs one pass.
TEST_P(RedrawTest, AWindowThatMayHaveLostItsPictureIsDrawnWholeAndFlipped) {
  static int depth = 0;
  depth = GetParam();
  const auto event = [](Uint8 type, Uint8 active_state) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_ACTIVEEVENT) {
      e.active.gain = 1;
      e.active.state = active_state;
    }
    return e;
  };
  SDL_Event iconified = event(SDL_ACTIVEEVENT, SDL_APPACTIVE);
  iconified.active.gain = 0;
  const struct {
    const char* what;
    SDL_Event event;                      // pushed unless its type is 0
    void (*change)(SDL_Surface* screen);  // or null
    bool draws_whole;
  } cases[] = {
      {"nothing", {}, nullptr, false},
      {"an exposure", event(SDL_VIDEOEXPOSE, 0), nullptr, true},
      {"a restore from an icon", event(SDL_ACTIVEEVENT, SDL_APPACTIVE), nullptr, true},
      {"a resize", event(SDL_VIDEORESIZE, 0), nullptr, true},
      {"the mouse coming in", event(SDL_ACTIVEEVENT, SDL_APPMOUSEFOCUS), nullptr, false},
      // Made an icon, the window shows nothing to draw again.
      {"going to an icon", iconified, nullptr, false},
      {"a new video mode", {}, [](SDL_Surface*) { SDL_SetVideoMode(320, 240, depth, 0); }, true},
      // What a fullscreen toggle changes on the display surface: sdl12-compat
      // flips its SDL_FULLSCREEN flag and keeps surface, pixels and format.
      // The dummy driver has no fullscreen to toggle.
      {"fullscreen", {}, [](SDL_Surface* screen) { screen->flags ^= SDL_FULLSCREEN; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // sdl12-compat keeps the display surface, its pixels and its format when
    // the same mode is set again, only clearing it: nothing tells the game.
    // The game sets its mode once, at start-up.
    if (std::strcmp(c.what, "a new video mode") == 0 && runtime::on_sdl12_compat()) continue;
    auto g = start_game();
    for (int i = 0; i < 30; ++i) g->pass();
    g->ball()->set_auto_move(0);
    g->pass();
    const Picture still = capture(g->screen());
    const int flips = shown.flips, updates = shown.update_calls;
    if (c.event.type != 0) {
      SDL_Event e = c.event;
      SDL_PushEvent(&e);
    }
    if (c.change) c.change(SDL_GetVideoSurface());
    std::fill(shown.picture.begin(), shown.picture.end(), Uint8{0xA5});
    g->pass();
    EXPECT_EQ(shown.update_calls, updates) << "no rectangles are updated";
    EXPECT_EQ(shown.flips, flips + (c.draws_whole ? 1 : 0));
    EXPECT_TRUE(capture(SDL_GetVideoSurface()) == still) << "the display shows the same scene";
    if (c.draws_whole) {
      EXPECT_TRUE(shown.picture == still) << "the whole picture is shown again";
    }
    SDL_GetVideoSurface()->flags &= ~static_cast<Uint32>(SDL_FULLSCREEN);
    EXPECT_EQ(shown.bad_rect, "");
  }
}

// Those disturbances while play goes on: the ball moving, the bats
// following it. A seeded game is played twice with the same input and the
// same disturbances at the same passes, once with the full redraw and once
// with the pass that draws changes; the picture shown is scribbled over
// before each disturbed pass. After every pass the display and the picture
// shown must be the full redraw's: a whole drawing shows everything where it
// is now, not only what lay inside the last place the pass before repainted.
TEST_P(RedrawTest, AWindowDisturbedInPlayShowsWhatTheFullRedrawShows) {
  constexpr int kPasses = 2400;
  constexpr unsigned kSeed = 29;
  enum Kind { kExposure, kRestore, kResize, kFullscreen, kNewMode, kKinds };
  const char* const names[kKinds] = {"an exposure", "a restore from an icon", "a resize",
                                     "the fullscreen flag", "a new video mode"};
  // sdl12-compat keeps the display surface as it was when the same mode is
  // set again (see above): that case runs on classic SDL only.
  const int kinds = runtime::on_sdl12_compat() ? kNewMode : kKinds;
  const int depth = GetParam();
  // Disturbs before pass `pass`, which then takes the event: its kind, or
  // -1 for none (also when the script's input still waits in the queue).
  const auto disturb = [&](int pass) {
    SDL_Event waiting[4];
    if (pass < 40 || pass % 5 != 0 || SDL_PeepEvents(waiting, 4, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0)
      return -1;
    const int kind = pass / 5 % kinds;
    SDL_Event e{};
    switch (kind) {
      case kExposure:
        e.type = SDL_VIDEOEXPOSE;
        SDL_PushEvent(&e);
        break;
      case kRestore:
        e.type = SDL_ACTIVEEVENT;
        e.active.gain = 1;
        e.active.state = SDL_APPACTIVE;
        SDL_PushEvent(&e);
        break;
      case kResize:
        e.type = SDL_VIDEORESIZE;
        e.resize.w = 640;
        e.resize.h = 480;
        SDL_PushEvent(&e);
        break;
      case kFullscreen: SDL_GetVideoSurface()->flags ^= SDL_FULLSCREEN; break;
      case kNewMode: SDL_SetVideoMode(320, 240, depth, 0); break;
    }
    return kind;
  };
  PictureLog log;
  {
    auto g = start_game();
    ASSERT_TRUE(g->screen());
    Picture before(capture(g->screen()).size(), 0);
    Script script(kSeed);
    for (int pass = 0; pass < kPasses; ++pass) {
      script.before_pass(*g);
      disturb(pass);
      g->full_redraw_pass();
      Picture after = capture(g->screen());
      log.record(before, after, row_bytes(g->screen()));
      before.swap(after);
    }
    SDL_GetVideoSurface()->flags &= ~static_cast<Uint32>(SDL_FULLSCREEN);
  }
  auto g = start_game();
  ASSERT_TRUE(g->screen());
  Picture expected(capture(g->screen()).size(), 0);
  Script script(kSeed);
  int in_play[kKinds] = {};  // disturbed passes after and during which something moved
  SDL_Rect last[3] = {};
  bool moved_before = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    script.before_pass(*g);
    const int kind = disturb(pass);
    const int flips = shown.flips;
    if (kind >= 0) std::fill(shown.picture.begin(), shown.picture.end(), Uint8{0xA5});
    g->pass();
    log.replay(static_cast<size_t>(pass), &expected);
    const SDL_Rect now[3] = {drawn(*g->ball()), drawn(*g->left_bat()), drawn(*g->right_bat())};
    bool moved = false;
    for (int i = 0; i < 3; ++i) moved = moved || std::memcmp(&now[i], &last[i], sizeof now[i]) != 0;
    std::memcpy(last, now, sizeof last);
    const std::string where = " at pass " + std::to_string(pass) +
                              (kind >= 0 ? std::string(", after ") + names[kind] : std::string());
    ASSERT_TRUE(capture(g->screen()) == expected)
        << "the display differs" << where << " (" << first_difference(capture(g->screen()), expected, g->screen())
        << ")";
    ASSERT_TRUE(shown.picture == expected)
        << "the picture shown differs" << where << " (" << first_difference(shown.picture, expected, g->screen())
        << ")";
    if (kind >= 0) {
      ASSERT_EQ(shown.flips, flips + 1) << "one flip" << where;
      in_play[kind] += moved && moved_before;
    }
    moved_before = moved;
  }
  SDL_GetVideoSurface()->flags &= ~static_cast<Uint32>(SDL_FULLSCREEN);
  for (int k = 0; k < kinds; ++k)
    EXPECT_GE(in_play[k], 20) << names[k] << ": too few came with the ball or a bat moving";
}

// A pass after full redraws draws everything and flips, as its header
// promises: the full redraw leaves what the pass knows of the screen out
// of date. The picture shown is scribbled over between them.
TEST_P(RedrawTest, APassAfterAFullRedrawDrawsEverything) {
  auto g = start_game();
  for (int i = 0; i < 30; ++i) g->pass();
  for (int i = 0; i < 30; ++i) g->full_redraw_pass();
  g->ball()->set_auto_move(0);
  g->full_redraw_pass();
  const Picture still = capture(g->screen());
  std::fill(shown.picture.begin(), shown.picture.end(), Uint8{0xA5});
  const int flips = shown.flips, updates = shown.update_calls;
  g->pass();
  EXPECT_EQ(shown.flips, flips + 1);
  EXPECT_EQ(shown.update_calls, updates);
  EXPECT_TRUE(shown.picture == still) << "the whole picture is not shown again";
  g->pass();
  EXPECT_EQ(shown.flips, flips + 1) << "only the first pass after them flips";
}

// Rectangles as text, in their order: "x,y wxh; ...".
std::string rects_text(const std::vector<SDL_Rect>& rects) {
  std::string out;
  for (const SDL_Rect& r : rects)
    out += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h) + "; ";
  return out;
}

// A pass repaints exactly the places it updates: each clip rectangle it sets
// on the display is the next of the rectangles it hands SDL_UpdateRects, and
// none is left over from an earlier, longer list. The seeded script makes
// passes whose lists are shorter than the one before.
TEST_P(RedrawTest, APassRepaintsExactlyThePlacesItUpdates) {
  auto g = start_game();
  ASSERT_TRUE(g->screen());
  Script script(5);
  int shorter_lists = 0;
  size_t last_listed = 0;
  for (int pass = 0; pass < 3000; ++pass) {
    script.before_pass(*g);
    shown.clips.clear();
    shown.updated.clear();
    g->pass();
    ASSERT_EQ(rects_text(shown.clips), rects_text(shown.updated)) << "pass " << pass;
    if (shown.updated.empty()) continue;
    shorter_lists += shown.updated.size() < last_listed;
    last_listed = shown.updated.size();
  }
  EXPECT_GE(shorter_lists, 10) << "too few passes listed fewer places than the pass before";
}

// A game started again after shutdown draws its first pass whole and
// flips, showing what a new game's first pass shows, whether SDL was quit
// between (a new display surface) or its video outlived the shutdown (on
// sdl12-compat, the same surface, pixels and format again, only cleared).
TEST_P(RedrawTest, AGameStartedAgainShowsItsFirstPictureWhole) {
  Picture fresh;
  {
    auto g = start_game();
    g->pass();
    fresh = capture(g->screen());
  }
  for (const bool video_outlives : {false, true}) {
    SCOPED_TRACE(video_outlives ? "SDL's video outlives the shutdown" : "SDL quit");
    auto g = start_game();
    for (int i = 0; i < 40; ++i) g->pass();  // the ball moves away from its start
    video_outlives_quit = video_outlives;
    g->shutdown();
    video_outlives_quit = false;
    std::srand(1);
    test_clock::set(0);
    ASSERT_TRUE(g->start()) << g->error();
    const int flips = shown.flips, updates = shown.update_calls;
    g->pass();
    EXPECT_EQ(shown.flips, flips + 1) << "the first pass flips";
    EXPECT_EQ(shown.update_calls, updates);
    EXPECT_TRUE(capture(g->screen()) == fresh) << "the display differs from a new game's first picture";
    EXPECT_TRUE(shown.picture == fresh) << "the picture shown differs from a new game's first picture";
  }
}

// run() on the test clock. Each pass ends in its 5 ms sleep; the sleep of
// pass kStartAfter pushes Start, the next pass takes it and completes, and
// run() shuts down and returns 0. A loop that never ends is stopped by a
// real-time alarm, which only a broken loop waits for.
namespace run_script {
constexpr int kStartAfter = 40;
int passes = 0;  // sleeps of a pass's length so far
void at_sleep(Uint32 ms) {
  if (ms != game::kPassSleepMs || ++passes != kStartAfter) return;
  SDL_Event start = test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStart);
  SDL_PushEvent(&start);
}
void hung(int) {
  const char message[] = "run() did not return: its loop ran on without passes\n";
  if (write(STDERR_FILENO, message, sizeof message - 1) < 0) _exit(2);
  _exit(1);
}
}  // namespace run_script

// Whole-redraw mode flips every pass; the other mode flips the first pass
// and updates rectangles after it. Both show the same last picture.
TEST_P(RedrawTest, RunPlaysPassesInItsDrawingModeUntilStart) {
  const struct {
    const char* name;
    game::Drawing drawing;
  } cases[] = {{"whole", game::Drawing::kWhole}, {"changes", game::Drawing::kChanges}};
  Picture last[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    std::srand(1);
    test_clock::set(0);
    shown = ShownModel{};
    run_script::passes = 0;
    test_clock::set_delay_hook(run_script::at_sleep);
    signal(SIGALRM, run_script::hung);
    alarm(20);
    game::Game g(GetParam(), cases[i].drawing);
    const int status = g.run();
    alarm(0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run_script::passes, run_script::kStartAfter + 1) << "the pass that takes Start is the last";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "run() shuts SDL down";
    if (cases[i].drawing == game::Drawing::kWhole) {
      EXPECT_EQ(shown.flips, run_script::kStartAfter + 1) << "every pass flips";
      EXPECT_EQ(shown.update_calls, 0);
    } else {
      EXPECT_EQ(shown.flips, 1) << "the first pass flips";
      EXPECT_GT(shown.update_calls, 0) << "the ball's moves are updated";
    }
    EXPECT_EQ(shown.bad_rect, "");
    last[i] = shown.picture;
  }
  EXPECT_TRUE(last[0] == last[1]) << "the two modes end on different pictures";
}

}  // namespace
