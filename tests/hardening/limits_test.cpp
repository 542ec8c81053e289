// Numbers at their limits: the 32-bit millisecond counter wrapping around
// while a sprite moves, accelerates and animates (alone and inside the whole
// game), and positions and velocities of +-1e30, +-FLT_MAX, +-infinity, NaN
// and values that only fit a 16- or 32-bit coordinate modulo its range.
//
// The wrap tests replay one timeline from two clock readings and require the
// same behaviour from both: unsigned tick differences make the wrap harmless,
// so any difference is a fault. The float tests require that a sprite is
// drawn exactly where its screen position says (negative coordinates at 0,
// the fraction dropped) or not at all, never at a wrapped-around coordinate,
// and that every collision test answers consistently. In the sanitized build
// this program's engine is compiled with float-cast-overflow checks, so an
// undefined float-to-integer conversion stops the test.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "PadButtons.h"
#include "Player.h"
#include "TestClock.h"
#include "WorkingDirectory.h"
#include "ZKSprite.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- The tick counter's wrap-around ----------------------------------------

// What a sprite shows after one update.
struct SpriteState {
  float x, y, vx, vy;
  unsigned int frame, depth;
  bool visible;
  unsigned int move_interval, animate_interval;
  bool operator==(const SpriteState& o) const {
    return x == o.x && y == o.y && vx == o.vx && vy == o.vy && frame == o.frame &&
           depth == o.depth && visible == o.visible && move_interval == o.move_interval &&
           animate_interval == o.animate_interval;
  }
};

std::ostream& operator<<(std::ostream& out, const SpriteState& s) {
  return out << "{x " << s.x << ", y " << s.y << ", v " << s.vx << "/" << s.vy << ", frame "
             << s.frame << ", depth " << s.depth << (s.visible ? ", visible" : ", hidden")
             << ", intervals " << s.move_interval << "/" << s.animate_interval << "}";
}

// Clock steps in ms between updates: steps at, one below and one above each
// interval, zero steps, and a few long stalls, among them one of more than
// half the counter's range.
const std::vector<Uint32> kSteps = {1,  4,  5,  15, 16, 20, 21, 3,    35, 36, 0,          2,
                                    19, 25, 26, 7,  1,  1,  1,  4000, 6,  0x80000001u, 11, 13};

// Constructs an 8-frame sprite at clock `start` and runs its three timers
// through a fixed schedule: a finite animation nested on a looping one, then
// a self-removing animation; returns the state after every update.
std::vector<SpriteState> play_sprite(Uint32 start, const std::string& sheet) {
  test_clock::set(start);
  ZKSprite sprite(sheet.c_str(), 8);
  sprite.set_velocities(1.5f, -0.25f);
  sprite.set_accelerations(0.5f, 0.125f);
  sprite.set_auto_move(20);
  sprite.set_auto_accelerate(35);
  sprite.set_animation_subset(1, 6);
  sprite.set_auto_animate(15);  // looping
  std::vector<SpriteState> states;
  for (int round = 0; round < 6; ++round) {
    if (round == 1) {
      sprite.set_animation_subset(6, 7);
      sprite.set_auto_animate(5, 3);  // three passes, then back to the loop
    }
    if (round == 4) sprite.set_auto_destruct(2, 5, 25, 2);
    for (Uint32 step : kSteps) {
      test_clock::advance(step);
      sprite.update_everything(3, -2);
      states.push_back({sprite.world_x, sprite.world_y, sprite.get_x_velocity(),
                        sprite.get_y_velocity(), sprite.get_currentFrame(),
                        sprite.get_animation_depth(), sprite.is_visible(),
                        sprite.get_move_interval(), sprite.get_animate_interval()});
    }
  }
  return states;
}

class TickWrap : public ::testing::Test {
 protected:
  Display display{32};
};

TEST_F(TickWrap, SpriteTimersBehaveTheSameAcrossTheWrap) {
  const std::string sheet =
      write_bmp("strip8.bmp", 16, 2, [](int x, int) { return Rgb{Uint8(20 + 10 * x), 40, 60}; });
  const std::vector<SpriteState> reference = play_sprite(1000, sheet);

  // The schedule must really exercise every timer, or equal runs prove nothing.
  ASSERT_FALSE(reference.empty());
  const SpriteState& last = reference.back();
  EXPECT_NE(last.x, 0.0f) << "the sprite moved";
  EXPECT_NE(last.vx, 1.5f) << "the sprite accelerated";
  EXPECT_FALSE(last.visible) << "the self-removing animation ran out";
  EXPECT_EQ(last.move_interval, 0u);
  bool frames_changed = false, nested = false;
  for (const SpriteState& s : reference) {
    frames_changed |= s.frame != reference.front().frame;
    nested |= s.depth == 2;
  }
  EXPECT_TRUE(frames_changed);
  EXPECT_TRUE(nested) << "the finite animation was pushed on the looping one";

  // Constructed just before the wrap, at the wrap, with a timer due exactly
  // on it, and far from it (sign-bit boundaries of the counter).
  const Uint32 starts[] = {0xFFFFFFFFu,        0xFFFFFFFFu - 19, 0xFFFFFFFFu - 20,
                           0xFFFFFFFFu - 21,   0xFFFFFFFFu - 600, 0xFFFFFFFFu - 4100,
                           0u,                 0x7FFFFFFFu,      0x80000000u};
  for (Uint32 start : starts) {
    SCOPED_TRACE("constructed at tick " + std::to_string(start));
    const std::vector<SpriteState> states = play_sprite(start, sheet);
    ASSERT_EQ(states.size(), reference.size());
    for (size_t i = 0; i < states.size(); ++i)
      ASSERT_EQ(states[i], reference[i]) << "update " << i;
  }
}

// The game as the player sees it, pass by pass.
struct GameState {
  float ball_x, ball_y, ball_vx, ball_vy;
  int left_y, right_y, left_score, right_score;
  bool operator==(const GameState& o) const {
    return ball_x == o.ball_x && ball_y == o.ball_y && ball_vx == o.ball_vx &&
           ball_vy == o.ball_vy && left_y == o.left_y && right_y == o.right_y &&
           left_score == o.left_score && right_score == o.right_score;
  }
};

std::ostream& operator<<(std::ostream& out, const GameState& s) {
  return out << "{ball " << s.ball_x << "," << s.ball_y << " v " << s.ball_vx << "/" << s.ball_vy
             << ", bats " << s.left_y << "/" << s.right_y << ", score " << s.left_score << ":"
             << s.right_score << "}";
}

SDL_Event button(Uint8 type, Uint8 number) { return test_events::joy_button(type, number); }

// Runs the game from the asset folder for `passes` passes with the clock
// starting at `start`. Both players follow the ball, so there are rallies,
// until the left player stops at pass 1000 and the right one scores;
// `clock_at` gets the clock reading before every pass.
std::vector<GameState> play_game(Uint32 start, int passes, std::vector<Uint32>* clock_at) {
  std::srand(1);  // the serve heights then follow the same sequence
  test_clock::set(start);
  game::Game g(32);
  if (!g.start()) {
    ADD_FAILURE() << g.error();
    return {};
  }
  Player left = Player::on_pad(pad::kStickUp, pad::kStickDown);
  Player right = Player::on_pad(pad::kX, pad::kY);
  std::vector<GameState> states;
  for (int pass = 0; pass < passes; ++pass) {
    left.follow(*g.left_bat(), *g.ball(), pass < 1000);
    right.follow(*g.right_bat(), *g.ball(), true);
    if (clock_at) clock_at->push_back(test_clock::now());
    g.pass();
    const ZKSprite* ball = g.ball();
    states.push_back({ball->world_x, ball->world_y, ball->get_x_velocity(),
                      ball->get_y_velocity(), g.left_bat()->get_y(), g.right_bat()->get_y(),
                      g.left_score(), g.right_score()});
  }
  return states;
}

class GameTickWrap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(start_dir_.path().empty());
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
  }
  SavedWorkingDirectory start_dir_;
};

TEST_F(GameTickWrap, PlayIsTheSameAcrossTheWrap) {
  constexpr int kPasses = 2500;
  std::vector<Uint32> clock_at;
  const std::vector<GameState> reference = play_game(10000, kPasses, &clock_at);
  ASSERT_EQ(reference.size(), size_t(kPasses));

  // Where the first point's two-second pause lies, and proof that the play
  // had bat hits and a point in it.
  int first_point = -1;
  int returns = 0;
  for (int i = 1; i < kPasses; ++i) {
    const bool scored = reference[i].left_score + reference[i].right_score !=
                        reference[i - 1].left_score + reference[i - 1].right_score;
    if (scored && first_point < 0) first_point = i;
    returns += !scored && reference[i].ball_vx != reference[i - 1].ball_vx;
  }
  ASSERT_GT(first_point, 0) << "the scripted play has no point";
  EXPECT_GE(returns, 2) << "the scripted play has no rally";
  const Uint32 pause_start = clock_at[size_t(first_point)] - 10000;  // ms into the run

  // The wrap while the ball is in flight, and in the middle of the pause.
  for (Uint32 wrap_at : {Uint32(1), Uint32(300), pause_start + 1000, pause_start + 2021}) {
    SCOPED_TRACE("the counter wraps " + std::to_string(wrap_at) + " ms into the run");
    const std::vector<GameState> states = play_game(0u - wrap_at, kPasses, nullptr);
    ASSERT_EQ(states.size(), reference.size());
    for (size_t i = 0; i < states.size(); ++i) ASSERT_EQ(states[i], reference[i]) << "pass " << i;
  }
}

// --- Floats at their limits ------------------------------------------------

// Positions, velocities and accelerations to try: huge, infinite and NaN
// values, the largest floats, values just below and at the 16-bit
// coordinate's limit, values that wrap a 16- or 32-bit coordinate to a
// small one (65540 -> 4, 2^32 + 2^9 -> 512), and tiny and signed zeros.
const float kValues[] = {1e30f,   -1e30f,  kInf,    -kInf,        kNaN,        FLT_MAX,
                         -FLT_MAX, 65540.0f, -65532.0f, 4294967808.0f, 32767.9f,   32768.0f,
                         -32769.0f, 1e-45f,  -0.0f,   100.5f,       -2147483904.0f};

std::string describe(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Where a 4-pixel edge drawn from screen coordinate v begins: nowhere for NaN
// and for coordinates a blit rectangle cannot hold, 0 for negative ones.
std::optional<int> drawn_at(float v) {
  if (std::isnan(v) || v >= 32768.0f) return std::nullopt;
  if (v < 0.0f) return 0;
  return static_cast<int>(v);
}

// Whether exactly the visible part of a 4 x 4 white square with its corner
// at (x, y) is white on the black screen. Reads the screen's memory directly:
// it is scanned thousands of times.
::testing::AssertionResult screen_shows_square_at(SDL_Surface* screen, std::optional<int> x,
                                                  std::optional<int> y) {
  const Uint32 white = SDL_MapRGB(screen->format, 255, 255, 255);
  const int bytes = screen->format->BytesPerPixel;
  const bool drawn = x && y;
  if (SDL_LockSurface(screen) != 0) return ::testing::AssertionFailure() << SDL_GetError();
  for (int py = 0; py < screen->h; ++py) {
    const Uint8* row = static_cast<const Uint8*>(screen->pixels) + py * screen->pitch;
    for (int px = 0; px < screen->w; ++px) {
      const Uint32 v = pixel_value(row + px * bytes, bytes);
      const bool inside = drawn && px >= *x && px < *x + 4 && py >= *y && py < *y + 4;
      if ((v == white) != inside) {
        SDL_UnlockSurface(screen);
        return ::testing::AssertionFailure()
               << "pixel (" << px << ", " << py << ") is " << (inside ? "not " : "")
               << "drawn; the square " << (drawn ? "belongs at (" + std::to_string(*x) + ", " +
                                                       std::to_string(*y) + ")"
                                                 : std::string("must not be drawn"));
      }
    }
  }
  SDL_UnlockSurface(screen);
  return ::testing::AssertionSuccess();
}

class FloatLimits : public DepthTest {};

INSTANTIATE_TEST_SUITE_P(Depths, FloatLimits, ::testing::Values(8, 32), depth_name);

// A square moved by velocities at the limits, then accelerated by values at
// the limits (infinity minus infinity gives NaN), is drawn where its screen
// position says or nowhere, and the on-screen test agrees.
TEST_P(FloatLimits, MotionIsDrawnOnlyWhereTheSpriteIs) {
  const std::string path = write_bmp("white4.bmp", 4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  SDL_Surface* screen = display.screen();
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  const float accelerations[] = {0.0f, -kInf, kNaN, 1e30f};
  for (float vx : kValues) {
    for (float vy : {0.0f, 10.0f, vx, -vx}) {
      for (float a : accelerations) {
        SCOPED_TRACE("velocity " + describe(vx) + ", " + describe(vy) + "; acceleration " +
                     describe(a));
        ZKSprite sprite(path.c_str(), 1);
        sprite.set_world_position(10, 10);
        sprite.set_velocities(vx, vy);
        sprite.set_accelerations(a, -a);
        sprite.set_auto_move(10);
        sprite.set_auto_accelerate(10);
        for (int step = 0; step < 3; ++step) {
          test_clock::advance(11);
          fill(screen, black);
          sprite.update_everything();
          const float sx = sprite.get_screen_x(), sy = sprite.get_screen_y();
          ASSERT_TRUE(screen_shows_square_at(screen, drawn_at(sx), drawn_at(sy)))
              << "step " << step << ", screen position " << sx << ", " << sy;
          const bool on = sx >= 0.0f && sx < 320.0f && sy >= 0.0f && sy < 240.0f;
          ASSERT_EQ(sprite.is_on_screen(), on) << "step " << step;
        }
      }
    }
  }
}

// Camera offsets at the int limits against world positions at the float
// limits: the screen position is the float difference, and it is drawn there.
TEST_P(FloatLimits, CameraOffsetsAtTheIntLimits) {
  const std::string path = write_bmp("white4.bmp", 4, 4, [](int, int) { return Rgb{255, 255, 255}; });
  SDL_Surface* screen = display.screen();
  const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
  ZKSprite sprite(path.c_str(), 1);
  const int offsets[] = {INT_MIN, -65536, -1, 0, 65536 - 4, INT_MAX};
  for (float world : kValues) {
    for (int d : offsets) {
      SCOPED_TRACE("world " + describe(world) + ", offset " + std::to_string(d));
      sprite.world_x = world;
      sprite.world_y = 100.0f;
      fill(screen, black);
      sprite.update_everything(d, 0);
      const float expected = world - static_cast<float>(d);
      if (std::isnan(expected)) EXPECT_TRUE(std::isnan(sprite.get_screen_x()));
      else EXPECT_EQ(sprite.get_screen_x(), expected);
      ASSERT_TRUE(screen_shows_square_at(screen, drawn_at(sprite.get_screen_x()), 100));
      EXPECT_EQ(sprite.is_on_screen(static_cast<unsigned int>(d), 0u),
                sprite.get_screen_x() >= 0.0f && sprite.get_screen_x() < 320.0f);
    }
  }
}

// Every pair of positions at the limits, asked both ways round: the answers
// agree with each other and with the boxes the truncated positions give, and
// a sprite at the limits still meets a sprite at the same place.
TEST_P(FloatLimits, CollisionTestsAnswerConsistently) {
  const std::string path = write_bmp("white10.bmp", 10, 10, [](int, int) { return Rgb{255, 255, 255}; });
  ZKSprite a(path.c_str(), 1), b(path.c_str(), 1);
  a.set_transparent_colour(0, 0, 0);
  b.set_transparent_colour(0, 0, 0);
  for (float ax : kValues) {
    for (float bx : kValues) {
      for (float y : {0.0f, kNaN, -kInf, 1e30f}) {
        SCOPED_TRACE("x " + describe(ax) + " and " + describe(bx) + ", y " + describe(y));
        a.world_x = ax;
        a.world_y = y;
        b.world_x = bx;
        b.world_y = 5.0f;
        // Whole-pixel boxes from the truncated positions, in 64-bit arithmetic.
        const long long al = a.get_x(), at = a.get_y(), bl = b.get_x(), bt = b.get_y();
        const bool boxes = !(al + 10 < bl || bl + 10 < al || at + 10 < bt || bt + 10 < at);
        const bool shared = al + 10 > bl && bl + 10 > al && at + 10 > bt && bt + 10 > at;
        ASSERT_EQ(a.bb_collision(&b), boxes);
        ASSERT_EQ(b.bb_collision(&a), boxes);
        ASSERT_EQ(a.bb_80_collision(&b), b.bb_80_collision(&a));
        if (a.bb_80_collision(&b)) {
          ASSERT_TRUE(boxes);
        }
        // Both squares are solid, so pixels meet exactly where the boxes share one.
        ASSERT_EQ(a.pp_collision(&b), shared);
        ASSERT_EQ(b.pp_collision(&a), shared);
        ASSERT_EQ(a.pp_slow_collision(&b), shared);
        ASSERT_EQ(b.pp_slow_collision(&a), shared);
        b.world_x = ax;
        b.world_y = y;
        ASSERT_TRUE(a.pp_collision(&b)) << "the same place";
        ASSERT_TRUE(b.pp_slow_collision(&a)) << "the same place";
      }
    }
  }
}

// The game's rules with the ball put at the limits: infinities are out or
// bounce like any far position, NaN is never out and never bounces, and
// nothing else breaks: the bats keep to their limits, scores move by at most
// one point a pass, and Start still ends the game.
class GameAtTheLimits : public GameTickWrap {};

TEST_F(GameAtTheLimits, BallPositionsAndVelocities) {
  const struct {
    float x, y, vx, vy;
    int left_points, right_points;  // after the first pass
  } cases[] = {
      {-kInf, 100, -4.3f, 2.8f, 0, 1},  {kInf, 100, 4.3f, 2.8f, 1, 0},
      {-1e30f, 100, 0, 0, 0, 1},        {FLT_MAX, 100, 0, 0, 1, 0},
      {kNaN, 100, 4.3f, 2.8f, 0, 0},    {100, kNaN, 4.3f, 2.8f, 0, 0},
      {100, -kInf, 0, kInf, 0, 0},      {100, kInf, 0, -kInf, 0, 0},
      {100, 100, kNaN, kNaN, 0, 0},     {100, 100, kInf, -kInf, 0, 0},
      {100, 100, -1e30f, 1e30f, 0, 0},  {280, 110, kInf, 0, 0, 0},  // over the right bat
      {kNaN, kNaN, kNaN, kNaN, 0, 0},   {40, 110, -kInf, kNaN, 0, 0},  // over the left bat
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("ball at " + describe(c.x) + ", " + describe(c.y) + " moving " + describe(c.vx) +
                 ", " + describe(c.vy));
    test_clock::set(5000);
    game::Game g(32);
    ASSERT_TRUE(g.start()) << g.error();
    ZKSprite* ball = g.ball();
    ball->world_x = c.x;
    ball->world_y = c.y;
    ball->velocity_x = c.vx;
    ball->velocity_y = c.vy;
    g.pass();
    EXPECT_EQ(g.left_score(), c.left_points);
    EXPECT_EQ(g.right_score(), c.right_points);
    const int lowest = 240 - g.left_bat()->get_height() - 1;
    SDL_Event hold = button(SDL_JOYBUTTONDOWN, pad::kStickDown);
    SDL_PushEvent(&hold);
    int points = g.left_score() + g.right_score();
    for (int pass = 0; pass < 300; ++pass) {
      g.pass();
      const int now = g.left_score() + g.right_score();
      ASSERT_LE(now - points, 1);
      ASSERT_GE(now, points);
      points = now;
      for (const ZKSprite* bat : {g.left_bat(), g.right_bat()}) {
        ASSERT_GE(bat->get_y(), 1);
        ASSERT_LE(bat->get_y(), lowest);
      }
    }
    EXPECT_EQ(g.left_bat()->get_y(), lowest) << "the held stick still moved the bat";
    SDL_Event start = button(SDL_JOYBUTTONDOWN, pad::kStart);
    SDL_PushEvent(&start);
    g.pass();
    EXPECT_FALSE(g.running());
  }
}

}  // namespace
