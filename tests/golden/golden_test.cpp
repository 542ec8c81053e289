// Scripted scenes of the whole game rendered headless at 32 bpp and compared
// pixel for pixel with committed reference images. With VOLAMO_UPDATE_GOLDEN=1
// set (`make golden`) the references are rewritten instead. On a mismatch the
// actual and expected frames are written out and their paths printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "PadButtons.h"
#include "TestClock.h"

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A copy of `s` as packed 24-bit RGB, the form both references and frames
// are compared in.
SurfacePtr as_rgb24(SDL_Surface* s) {
  SDL_PixelFormat format{};
  format.BitsPerPixel = 24;
  format.BytesPerPixel = 3;
  format.Rmask = 0x0000FF;
  format.Gmask = 0x00FF00;
  format.Bmask = 0xFF0000;
  format.Rshift = 0;
  format.Gshift = 8;
  format.Bshift = 16;
  format.alpha = 255;
  return SurfacePtr(SDL_ConvertSurface(s, &format, SDL_SWSURFACE), &SDL_FreeSurface);
}

// Row bytes of a 24-bit surface without the pitch padding.
std::vector<Uint8> packed_pixels(SDL_Surface* s) {
  std::vector<Uint8> out;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    out.insert(out.end(), row, row + s->w * 3);
  }
  SDL_UnlockSurface(s);
  return out;
}

void expect_matches_golden(SDL_Surface* screen, const std::string& name) {
  SurfacePtr actual = as_rgb24(screen);
  ASSERT_TRUE(actual);
  const std::string reference = std::string(VOLAMO_GOLDEN_DIR) + "/" + name + ".bmp";
  const char* update = std::getenv("VOLAMO_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    ASSERT_EQ(SDL_SaveBMP(actual.get(), reference.c_str()), 0) << SDL_GetError();
    std::printf("rewrote %s\n", reference.c_str());
    return;
  }
  SurfacePtr loaded(SDL_LoadBMP(reference.c_str()), &SDL_FreeSurface);
  ASSERT_TRUE(loaded) << "no reference " << reference << " (run `make golden`)";
  SurfacePtr expected = as_rgb24(loaded.get());
  ASSERT_TRUE(expected);
  const bool same_size = expected->w == actual->w && expected->h == actual->h;
  if (same_size && packed_pixels(expected.get()) == packed_pixels(actual.get())) return;
  mkdir(VOLAMO_GOLDEN_OUT, 0755);
  const std::string out = std::string(VOLAMO_GOLDEN_OUT) + "/" + name;
  SDL_SaveBMP(actual.get(), (out + ".actual.bmp").c_str());
  SDL_SaveBMP(expected.get(), (out + ".expected.bmp").c_str());
  ADD_FAILURE() << name << " differs from its reference; see " << out
                << ".actual.bmp and .expected.bmp (`make golden` rewrites the references)";
}

SDL_Event button(Uint8 type, Uint8 number) { return test_events::joy_button(type, number); }

// A recorded input script: at pass `at`, the pad sends `event`.
struct Step {
  int at;
  SDL_Event event;
};

class GoldenFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    std::srand(1);  // as in a fresh process: the game never seeds
    test_clock::set(0);
    game_ = std::make_unique<game::Game>(32);
    ASSERT_TRUE(game_->start()) << game_->error();
  }
  // Runs passes, feeding the script, until `done` holds after a pass or
  // `limit` passes have run; returns the number of passes run.
  template <class Done>
  int play(const std::vector<Step>& script, int limit, Done done) {
    for (int pass = 0; pass < limit; ++pass) {
      for (const Step& s : script) {
        SDL_Event e = s.event;
        if (s.at == pass) SDL_PushEvent(&e);
      }
      game_->pass();
      if (done()) return pass + 1;
    }
    return limit;
  }
  std::unique_ptr<game::Game> game_;
};

TEST_F(GoldenFrames, FirstPass) {
  game_->pass();
  expect_matches_golden(game_->screen(), "first_pass");
}

// No input: the first ball misses the right bat and leaves on the right; the
// pass that scores shows the left score raised and the ball served again.
TEST_F(GoldenFrames, PassAfterAPoint) {
  const int passes = play({}, 2000, [&] { return game_->left_score() == 1; });
  ASSERT_LT(passes, 2000);
  EXPECT_EQ(game_->right_score(), 0);
  EXPECT_EQ(game_->ball()->get_x(), 310) << "served from 315 and one step taken";
  expect_matches_golden(game_->screen(), "after_point");
  // Then the serve passes the left bat: the right player scores as well.
  ASSERT_LT(play({}, 2000, [&] { return game_->right_score() == 1; }), 2000);
  expect_matches_golden(game_->screen(), "after_second_point");
}

// The right bat is held down into the ball's path and returns it.
TEST_F(GoldenFrames, RallyOffTheRightBat) {
  const std::vector<Step> script = {
      {0, button(SDL_JOYBUTTONDOWN, pad::kY)},
      {60, button(SDL_JOYBUTTONUP, pad::kY)},
  };
  const int passes = play(script, 2000, [&] { return game_->ball()->velocity_x < 0; });
  ASSERT_LT(passes, 2000);
  EXPECT_EQ(game_->left_score(), 0);
  EXPECT_EQ(game_->right_bat()->get_y(), 170);
  expect_matches_golden(game_->screen(), "rally_return");
}

}  // namespace
