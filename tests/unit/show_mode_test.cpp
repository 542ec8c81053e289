// An online game's two ends in one process: a host game played by a
// scripted player, its screen and picture state recorded at every picture,
// then a second game in show mode fed those states. SDL has one display, so
// the guest runs after the host, at the same depth, and each of its
// pictures is compared with the host's of the same number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "PadButtons.h"
#include "PictureState.h"
#include "Player.h"
#include "TestClock.h"
#include "WorkingDirectory.h"

namespace {

using game::PictureState;

// The screen's bytes as a number: a hash of each row's pixels (not the
// pitch's padding) and, at 8 bpp, of the palette they index.
std::uint64_t screen_hash(SDL_Surface* s) {
  std::uint64_t h = 0;
  const auto take = [&h](const void* p, size_t n) {
    h = h * 1099511628211ull ^ std::hash<std::string_view>()(std::string_view(static_cast<const char*>(p), n));
  };
  SDL_LockSurface(s);
  const size_t row = static_cast<size_t>(s->w) * s->format->BytesPerPixel;
  for (int y = 0; y < s->h; ++y) take(static_cast<const Uint8*>(s->pixels) + y * s->pitch, row);
  SDL_UnlockSurface(s);
  if (const SDL_Palette* palette = s->format->palette)
    take(palette->colors, sizeof(SDL_Color) * static_cast<size_t>(palette->ncolors));
  return h;
}

// What the host showed as picture N.
struct Shot {
  PictureState state;
  std::uint64_t screen;
};

// The host, during the pause after a point: which picture is on the screen
// and what the screen holds (read from the sleep's hook).
struct PauseLook {
  std::uint32_t number;
  std::uint64_t screen;
};
const game::Game* pausing_host = nullptr;
std::vector<PauseLook>* pause_looks = nullptr;
void look_during_pause(Uint32 ms) {
  if (ms == game::kPointPauseMs && pausing_host)
    pause_looks->push_back({pausing_host->picture().number, screen_hash(pausing_host->screen())});
}

class ShowMode : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(start_dir_.path().empty());
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    std::srand(1);
    test_clock::set(0);
  }
  void TearDown() override {
    test_clock::set_delay_hook(nullptr);
    pausing_host = nullptr;
  }

  // A host game of `passes` passes, drawing as `drawing` says: the left bat
  // follows the ball (a scripted player on the pad), the right bat stays, so
  // the ball goes out on the right now and then. Every picture's state and
  // screen by number, and what the screen held during each pause. For 40
  // passes the ball is hidden.
  void play_host(game::Drawing drawing, int passes) {
    game::Game host(GetParam(), drawing);
    ASSERT_TRUE(host.start()) << host.error();
    host.set_game_number(3);
    pausing_host = &host;
    pause_looks = &pauses_;
    test_clock::set_delay_hook(look_during_pause);
    Player left = Player::on_pad(pad::kStickUp, pad::kStickDown);
    std::uint32_t last = 0;
    for (int i = 0; i < passes; ++i) {
      left.follow(*host.left_bat(), *host.ball(), true);
      // A while with the ball not drawn, as a picture may have a sprite.
      if (i == 100) host.ball()->hide();
      if (i == 140) host.ball()->make_visible();
      if (drawing == game::Drawing::kWhole) {
        host.full_redraw_pass();
      } else {
        host.pass();
      }
      const PictureState& shown = host.picture();
      if (shown.number == last) continue;
      ASSERT_EQ(shown.number, last + 1) << "pictures are counted one by one";
      ASSERT_EQ(shown.game, 3u);
      last = shown.number;
      shots_[last] = {shown, screen_hash(host.screen())};
    }
    test_clock::set_delay_hook(nullptr);
    pausing_host = nullptr;
  }

  std::map<std::uint32_t, Shot> shots_;
  std::vector<PauseLook> pauses_;
  SavedWorkingDirectory start_dir_;
};

INSTANTIATE_TEST_SUITE_P(Depths, ShowMode, ::testing::ValuesIn(kDepths), depth_name);

// Picture N on the guest is the host's picture N, byte for byte: the first,
// those of play, the one after each point and the one the pause shows;
// with every state given, and with most of them lost and some old ones
// arriving late, which the guest drops.
TEST_P(ShowMode, TheGuestsPictureNIsTheHostsPictureN) {
  for (game::Drawing drawing : {game::Drawing::kChanges, game::Drawing::kWhole}) {
    SCOPED_TRACE(drawing == game::Drawing::kChanges ? "host draws what changed" : "host draws whole");
    shots_.clear();
    pauses_.clear();
    std::srand(1);
    test_clock::set(0);
    play_host(drawing, 1800);
    ASSERT_GT(shots_.size(), 300u);
    int hidden = 0;
    for (const auto& [n, shot] : shots_) hidden += !shot.state.ball.shown;
    ASSERT_GT(hidden, 0) << "no picture without the ball";
    // The game had points. Drawing what changed, the screen during each
    // pause is the picture shown before it (drawing whole, the board is
    // already copied over it, unshown, when the rules pause).
    ASSERT_GE(pauses_.size(), 2u);
    for (const PauseLook& p : pauses_) {
      ASSERT_EQ(shots_.count(p.number), 1u);
      if (drawing == game::Drawing::kChanges) {
        EXPECT_EQ(p.screen, shots_[p.number].screen) << "pause at picture " << p.number;
      }
    }
    std::vector<std::uint32_t> after_points;
    for (const auto& [n, shot] : shots_)
      if (n > 1 && shot.state.left_score + shot.state.right_score !=
                       shots_[n - 1].state.left_score + shots_[n - 1].state.right_score)
        after_points.push_back(n);
    ASSERT_EQ(after_points.size(), pauses_.size());

    // Every state in turn; then every fifth, each followed by one from
    // before it (a late arrival on an unordered channel).
    std::vector<std::vector<std::uint32_t>> feeds(2);
    for (const auto& [n, shot] : shots_) {
      feeds[0].push_back(n);
      if (n % 5 == 1 || n == shots_.rbegin()->first) {
        feeds[1].push_back(n);
        if (n > 3) feeds[1].push_back(n - 3);
      }
    }
    for (const auto& feed : feeds) {
      SCOPED_TRACE(feed.size() == shots_.size() ? "every state" : "one in five, with late ones");
      test_clock::set(0);
      test_clock::clear_delays();
      game::Game guest(GetParam());
      ASSERT_TRUE(guest.start()) << guest.error();
      guest.show_pass();
      EXPECT_EQ(guest.picture().number, 0u) << "nothing given, nothing shown";
      std::uint32_t newest = 0;
      int checked = 0, after_point_checked = 0;
      for (std::uint32_t n : feed) {
        guest.give_picture(shots_[n].state);
        guest.show_pass();
        newest = std::max(newest, n);
        ASSERT_EQ(guest.picture(), shots_[newest].state);
        ASSERT_EQ(screen_hash(guest.screen()), shots_[newest].screen) << "picture " << newest;
        ++checked;
        for (std::uint32_t p : after_points) after_point_checked += p == n;
      }
      EXPECT_EQ(checked, static_cast<int>(feed.size()));
      if (feed.size() == shots_.size()) {
        EXPECT_EQ(after_point_checked, static_cast<int>(after_points.size()));
      }
      // No rules ran: no pause, only each pass's sleep.
      for (Uint32 ms : test_clock::delays()) ASSERT_EQ(ms, game::kPassSleepMs);
    }
  }
}

// A state of our own making, with the ball where the rules would score.
PictureState made_state(std::uint32_t number) {
  PictureState s;
  s.game = 1;
  s.number = number;
  s.left_score = 3;
  s.right_score = 12;
  s.ball = {true, 1, 100, 0};
  s.right_bat = {true, 280, static_cast<std::uint16_t>(50 + number), 0};
  s.left_bat = {true, 40, 150, 0};
  return s;
}

// Show mode runs no rules and moves nothing of its own: a ball past the out
// line scores nothing, bat buttons and keys move no bat, and the newest
// state alone is shown; a lost window is drawn again as it was; Start ends
// the loop.
TEST_P(ShowMode, OnlyStartCountsAndNoRuleRuns) {
  game::Game guest(GetParam());
  ASSERT_TRUE(guest.start()) << guest.error();
  test_clock::clear_delays();
  guest.give_picture(made_state(10));
  guest.give_picture(made_state(4));  // older: dropped
  guest.show_pass();
  EXPECT_EQ(guest.picture(), made_state(10));
  EXPECT_EQ(guest.left_score(), 3);
  EXPECT_EQ(guest.right_score(), 12);
  EXPECT_EQ(guest.shown_places().ball.x, 1);
  EXPECT_EQ(guest.shown_places().right_bat.y, 60);
  const std::uint64_t shown = screen_hash(guest.screen());
  const SDL_Event events[] = {test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kX),
                              test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStickDown),
                              test_events::key(SDL_KEYDOWN, SDLK_s),
                              test_events::key(SDL_KEYDOWN, SDLK_DOWN)};
  for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 0);
  for (int i = 0; i < 40; ++i) guest.show_pass();
  EXPECT_EQ(guest.picture(), made_state(10));
  EXPECT_EQ(guest.shown_places().right_bat.y, 60) << "no bat moves in show mode";
  EXPECT_EQ(guest.shown_places().left_bat.y, 150);
  EXPECT_EQ(screen_hash(guest.screen()), shown);
  EXPECT_EQ(guest.left_score(), 3) << "the ball past the line scored";
  EXPECT_EQ(test_clock::delays(), std::vector<Uint32>(41, game::kPassSleepMs));
  EXPECT_TRUE(guest.running());

  // A window that lost its picture is drawn whole again, the same picture.
  fill(guest.screen(), 0);
  SDL_Event expose{};
  expose.type = SDL_VIDEOEXPOSE;
  ASSERT_EQ(SDL_PushEvent(&expose), 0);
  guest.show_pass();
  EXPECT_EQ(screen_hash(guest.screen()), shown);
  EXPECT_EQ(guest.picture().number, 10u) << "drawn again, no new picture";

  // A later game's first picture is newer than any of the last game's.
  PictureState next_game = made_state(1);
  next_game.game = 2;
  guest.give_picture(next_game);
  guest.give_picture(made_state(11));  // the old game's: dropped
  guest.show_pass();
  EXPECT_EQ(guest.picture(), next_game);

  SDL_Event start = test_events::joy_button(SDL_JOYBUTTONDOWN, pad::kStart);
  ASSERT_EQ(SDL_PushEvent(&start), 0);
  guest.show_pass();
  EXPECT_FALSE(guest.running());
}

}  // namespace
