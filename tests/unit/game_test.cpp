// The game driven headless: start-up, the pad layer, the control table, the
// bats, the pass, and the rules of play. Events are pushed into SDL's queue
// and the clock is the test clock, so the two-second pause is observed
// through the substituted SDL_Delay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "Pad.h"
#include "PadButtons.h"
#include "TestClock.h"
#include "WorkingDirectory.h"

namespace {

SDL_Event button(Uint8 type, Uint8 number) { return test_events::joy_button(type, number); }
SDL_Event down(Uint8 number) { return button(SDL_JOYBUTTONDOWN, number); }
SDL_Event up(Uint8 number) { return button(SDL_JOYBUTTONUP, number); }

SDL_Event key(Uint8 type, SDLKey sym) { return test_events::key(type, sym); }

// Runs the game from the assets folder, as the player's working directory.
class GameTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(start_dir_.path().empty());
    ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
    test_clock::set(10000);
    test_clock::clear_delays();
    game_ = std::make_unique<game::Game>(GetParam());
    ASSERT_TRUE(game_->start()) << game_->error();
  }
  void TearDown() override { game_.reset(); }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
  void passes(int n) {
    for (int i = 0; i < n; ++i) game_->pass();
  }
  // Freezes the ball so that a pass applies the rules to a known state.
  void place_ball(float x, float y, float vx, float vy) {
    ZKSprite* ball = game_->ball();
    ball->set_auto_move(0);
    ball->world_x = x;
    ball->world_y = y;
    ball->velocity_x = vx;
    ball->velocity_y = vy;
  }

  std::unique_ptr<game::Game> game_;
  SavedWorkingDirectory start_dir_;
};

INSTANTIATE_TEST_SUITE_P(Depths, GameTest, ::testing::ValuesIn(kDepths), depth_name);

TEST_P(GameTest, StartsUpWithItsInitialState) {
  SDL_Surface* screen = game_->screen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen, SDL_GetVideoSurface());
  EXPECT_EQ(screen->w, 320);
  EXPECT_EQ(screen->h, 240);
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  EXPECT_STREQ(title, "Volamo");
  EXPECT_STREQ(icon, "Volamo");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ZKSprite* ball = game_->ball();
  EXPECT_EQ(ball->get_x(), 5);
  EXPECT_EQ(ball->get_y(), 5);
  EXPECT_EQ(ball->get_x_velocity(), 4.3f);
  EXPECT_EQ(ball->get_y_velocity(), 2.8f);
  EXPECT_EQ(ball->get_move_interval(), 20u);
  EXPECT_EQ(game_->right_bat()->get_x(), 280);
  EXPECT_EQ(game_->left_bat()->get_x(), 40);
  EXPECT_EQ(game_->left_bat()->get_y(), 110);
  for (ZKSprite* s : {ball, game_->right_bat(), game_->left_bat()})
    EXPECT_EQ(s->get_colour_key(), SDL_MapRGB(screen->format, 0, 0, 0));
  EXPECT_TRUE(game_->running());
}

// The control table, one event at a time from a given held state.
TEST_P(GameTest, ControlTable) {
  const struct {
    int left_before, right_before;
    SDL_Event event;
    int left_after, right_after;
    bool quits;
  } cases[] = {
      {0, 0, down(pad::kStickUp), -1, 0, false},
      {0, 0, down(pad::kStickDown), 1, 0, false},
      {0, 0, down(pad::kX), 0, -1, false},
      {0, 0, down(pad::kY), 0, 1, false},
      {0, 0, down(pad::kStart), 0, 0, true},
      {0, 0, down(pad::kL), 0, 0, false},  // pressing L or R moves nothing
      {0, 0, down(pad::kR), 0, 0, false},
      {-1, 0, up(pad::kStickUp), 0, 0, false},
      {1, 0, up(pad::kStickUp), 1, 0, false},  // releases clear only their own direction
      {1, 0, up(pad::kStickDown), 0, 0, false},
      {-1, 0, up(pad::kStickDown), -1, 0, false},
      {0, -1, up(pad::kX), 0, 0, false},
      {0, -1, up(pad::kL), 0, 0, false},
      {0, 1, up(pad::kL), 0, 1, false},
      {0, 1, up(pad::kY), 0, 0, false},
      {0, 1, up(pad::kR), 0, 0, false},
      {0, -1, up(pad::kR), 0, -1, false},
      {1, -1, down(3), 1, -1, false},   // other buttons do nothing
      {1, -1, up(8), 1, -1, false},
      {1, -1, key(SDL_KEYDOWN, SDLK_s), 1, -1, false},  // only joystick events count
      {1, -1, SDL_Event{SDL_QUIT}, 1, -1, false},
  };
  for (const auto& c : cases) {
    game::Game g;  // not started: the control table needs no SDL
    if (c.left_before) g.handle_event(down(c.left_before < 0 ? pad::kStickUp : pad::kStickDown));
    if (c.right_before) g.handle_event(down(c.right_before < 0 ? pad::kX : pad::kY));
    g.handle_event(c.event);
    SCOPED_TRACE(testing::Message() << "type " << int(c.event.type) << " button "
                                    << int(c.event.jbutton.button));
    EXPECT_EQ(g.left_direction(), c.left_after);
    EXPECT_EQ(g.right_direction(), c.right_after);
    EXPECT_EQ(!g.running(), c.quits);
  }
}

TEST_P(GameTest, PressingTheOppositeButtonReversesTheBat) {
  game_->handle_event(down(pad::kStickDown));
  game_->handle_event(down(pad::kStickUp));
  EXPECT_EQ(game_->left_direction(), -1);
  game_->handle_event(up(pad::kStickDown));
  EXPECT_EQ(game_->left_direction(), -1) << "the new direction stays in force";
}

TEST_P(GameTest, TakesOneEventPerPassInQueueOrder) {
  push(down(pad::kStickDown));
  push(up(pad::kStickDown));
  push(down(pad::kY));
  game_->pass();
  EXPECT_EQ(game_->left_direction(), 1);
  EXPECT_EQ(game_->right_direction(), 0);
  EXPECT_EQ(game_->left_bat()->get_y(), 111);
  game_->pass();
  EXPECT_EQ(game_->left_direction(), 0);
  EXPECT_EQ(game_->left_bat()->get_y(), 111);
  game_->pass();
  EXPECT_EQ(game_->right_direction(), 1);
  EXPECT_EQ(game_->right_bat()->get_y(), 111);
}

TEST_P(GameTest, BatsStayWithinTheirLimits) {
  const int lowest = 240 - game_->left_bat()->get_height() - 1;
  push(down(pad::kStickDown));
  push(down(pad::kX));
  passes(300);
  EXPECT_EQ(game_->left_bat()->get_y(), lowest);
  EXPECT_EQ(game_->right_bat()->get_y(), 1);
  push(up(pad::kStickDown));
  push(down(pad::kY));
  passes(2);
  EXPECT_EQ(game_->left_bat()->get_y(), lowest) << "released: it stays";
  EXPECT_EQ(game_->right_bat()->get_y(), 2);
  push(up(pad::kR));  // R releases the downward move like Y
  passes(5);
  EXPECT_EQ(game_->right_bat()->get_y(), 2);
  EXPECT_EQ(game_->right_bat()->get_x(), 280);
}

TEST_P(GameTest, APassWithNoEventStillMovesDrawsAndSleeps) {
  push(down(pad::kStickUp));
  game_->pass();
  test_clock::clear_delays();
  const Uint32 before = test_clock::now();
  game_->pass();
  EXPECT_EQ(game_->left_bat()->get_y(), 108);
  EXPECT_EQ(test_clock::delays(), std::vector<Uint32>{5});
  EXPECT_EQ(test_clock::now() - before, 5u);
}

TEST_P(GameTest, StartEndsTheLoopAfterThePassCompletes) {
  push(down(pad::kStickDown));
  push(down(pad::kStart));
  game_->pass();
  ASSERT_TRUE(game_->running());
  test_clock::clear_delays();
  game_->pass();
  EXPECT_FALSE(game_->running());
  EXPECT_EQ(game_->left_bat()->get_y(), 112) << "the rest of the pass ran";
  EXPECT_EQ(test_clock::delays(), std::vector<Uint32>{5});
}

TEST_P(GameTest, TheBallStepsOnItsTwentyMillisecondTimer) {
  // Passes are 5 ms apart on the test clock: the ball moves every fifth.
  ZKSprite* ball = game_->ball();
  std::vector<int> xs;
  for (int i = 0; i < 10; ++i) {
    game_->pass();
    xs.push_back(ball->get_x());
  }
  // The ball's timer started at start-up; its first step comes more than
  // 20 ms later, in the sixth pass.
  EXPECT_EQ(xs, (std::vector<int>{5, 5, 5, 5, 5, 9, 9, 9, 9, 9}));
}

// Walls and out lines: the ball's state before a pass and what the rules
// make of it. The ball is frozen, so only the rules change it.
TEST_P(GameTest, WallAndOutLineRules) {
  const int h = game_->ball()->get_height();
  const float bottom_reset = float(240 - h - 2);
  const struct {
    const char* name;
    float x, y, vx, vy;
    float y_after, vy_after;
    int left_points, right_points;
  } cases[] = {
      {"top_wall_exactly", 160, 1.0f, 4.3f, -2.8f, 2.0f, 2.8f, 0, 0},
      {"top_wall_beyond", 160, -7.5f, 4.3f, -2.8f, 2.0f, 2.8f, 0, 0},
      {"below_top_wall", 160, 1.01f, 4.3f, -2.8f, 1.01f, -2.8f, 0, 0},
      {"bottom_exactly", 160, float(239 - h), -4.3f, 2.8f, bottom_reset, -2.8f, 0, 0},
      {"bottom_beyond", 160, 300, -4.3f, 2.8f, bottom_reset, -2.8f, 0, 0},
      {"above_bottom", 160, float(239 - h) - 0.01f, -4.3f, 2.8f, float(239 - h) - 0.01f, 2.8f, 0, 0},
      {"left_line_exactly", 2.0f, 100, -4.3f, 2.8f, 100, 2.8f, 0, 0},
      {"right_line_exactly", 315.0f, 100, 4.3f, 2.8f, 100, 2.8f, 0, 0},
      {"out_left", 1.99f, 100, -4.3f, 2.8f, -1, 2.8f, 0, 1},
      {"out_right", 315.01f, 100, 4.3f, 2.8f, -1, 2.8f, 1, 0},
      // A ball out on the left and at the top wall: both rules apply.
      {"out_left_at_top", -3, 0, -4.3f, -2.8f, -1, 2.8f, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int left_before = game_->left_score(), right_before = game_->right_score();
    place_ball(c.x, c.y, c.vx, c.vy);
    test_clock::clear_delays();
    game_->pass();
    ZKSprite* ball = game_->ball();
    const bool point = c.left_points + c.right_points > 0;
    EXPECT_EQ(game_->left_score() - left_before, c.left_points);
    EXPECT_EQ(game_->right_score() - right_before, c.right_points);
    if (!point) {
      EXPECT_EQ(ball->world_y, c.y_after);
      EXPECT_EQ(ball->world_x, c.x);
      EXPECT_EQ(ball->velocity_x, c.vx);
      EXPECT_EQ(test_clock::delays(), std::vector<Uint32>{5});
    } else {
      EXPECT_EQ(test_clock::delays(), (std::vector<Uint32>{2000, 5}));
    }
    EXPECT_EQ(ball->velocity_y, c.vy_after);
  }
}

// A point on each side: the pause, the serve from the loser's side at a
// height from the standard generator, and the ball's first step in the same
// pass, one step away from the serve point.
TEST_P(GameTest, PointsAreFollowedByAPauseAndAServe) {
  ZKSprite* ball = game_->ball();
  const struct { float out_x, vx; int serve_x; float serve_vx; int left, right; } cases[] = {
      {1.0f, -4.3f, 5, 4.3f, 0, 1},
      {316.0f, 4.3f, 315, -4.3f, 1, 1},
      {-50.0f, -4.3f, 5, 4.3f, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out_x);
    std::srand(77);
    const int height = std::rand() % 240;
    std::srand(77);
    place_ball(c.out_x, 120, c.vx, -2.8f);
    ball->hide();
    test_clock::clear_delays();
    const Uint32 before = test_clock::now();
    game_->pass();
    EXPECT_EQ(game_->left_score(), c.left);
    EXPECT_EQ(game_->right_score(), c.right);
    EXPECT_EQ(test_clock::delays(), (std::vector<Uint32>{2000, 5}));
    EXPECT_EQ(test_clock::now() - before, 2005u);
    EXPECT_TRUE(ball->is_visible());
    EXPECT_EQ(ball->get_move_interval(), 20u);
    EXPECT_EQ(ball->velocity_x, c.serve_vx);
    EXPECT_EQ(ball->velocity_y, 2.8f);
    EXPECT_EQ(ball->world_x, float(c.serve_x) + c.serve_vx);
    EXPECT_EQ(ball->world_y, float(height) + 2.8f);
  }
}

TEST_P(GameTest, BatsReturnOnlyABallTravellingTowardThem) {
  ZKSprite* ball = game_->ball();
  ZKSprite* right = game_->right_bat();
  ZKSprite* left = game_->left_bat();
  const float ry = float(right->get_y() + 10), ly = float(left->get_y() + 10);
  const struct { const char* name; float x, y, vx, vx_after; } cases[] = {
      {"toward_right_bat", float(right->get_x() - 3), ry, 4.3f, -4.3f},
      {"away_from_right_bat", float(right->get_x() - 3), ry, -4.3f, -4.3f},
      {"toward_left_bat", float(left->get_x() + 3), ly, -4.3f, 4.3f},
      {"away_from_left_bat", float(left->get_x() + 3), ly, 4.3f, 4.3f},
      {"short_of_right_bat", float(right->get_x() - ball->get_width() - 1), ry, 4.3f, 4.3f},
      {"past_left_bat", float(left->get_x() + left->get_width() + 1), ly, -4.3f, -4.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    place_ball(c.x, c.y, c.vx, 2.8f);
    game_->pass();
    EXPECT_EQ(ball->velocity_x, c.vx_after);
    EXPECT_EQ(ball->velocity_y, 2.8f) << "only the horizontal velocity changes";
  }
}

TEST_P(GameTest, TheRestOfThePassWaitsOutThePause) {
  place_ball(1, 100, -4.3f, 2.8f);
  push(down(pad::kStickDown));
  push(down(pad::kY));
  game_->pass();  // takes the first event, then scores
  EXPECT_EQ(game_->left_direction(), 1);
  EXPECT_EQ(game_->right_direction(), 0) << "no event is taken during the pause";
  game_->pass();
  EXPECT_EQ(game_->right_direction(), 1);
}

// The serve heights come from the standard generator in its unseeded state,
// so every run serves the same sequence.
TEST(GameServes, FollowTheDefaultSequenceOnEveryRun) {
  ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
  std::srand(1);  // the state of a generator that was never seeded
  std::vector<int> expected;
  for (int i = 0; i < 4; ++i) expected.push_back(std::rand() % 240);
  for (int run = 0; run < 2; ++run) {
    std::srand(1);
    test_clock::set(0);
    game::Game g(32);
    ASSERT_TRUE(g.start()) << g.error();
    std::vector<int> heights;
    for (int point = 0; point < 4; ++point) {
      ZKSprite* ball = g.ball();
      ball->world_x = 0;
      ball->velocity_x = -4.3f;
      g.pass();
      heights.push_back(int(ball->world_y - 2.8f + 0.5f));
    }
    EXPECT_EQ(heights, expected) << "run " << run;
    EXPECT_EQ(g.right_score(), 4);
  }
}

// The pad layer: bound keys become joystick 0 buttons, a quit request
// becomes a Start press, everything else passes unchanged.
TEST(PadLayer, TranslatesBoundKeysAndQuitRequests) {
  const struct { SDL_Event in; Uint8 type; Uint8 button; } cases[] = {
      {key(SDL_KEYDOWN, SDLK_w), SDL_JOYBUTTONDOWN, pad::kStickUp},
      {key(SDL_KEYUP, SDLK_w), SDL_JOYBUTTONUP, pad::kStickUp},
      {key(SDL_KEYDOWN, SDLK_s), SDL_JOYBUTTONDOWN, pad::kStickDown},
      {key(SDL_KEYUP, SDLK_s), SDL_JOYBUTTONUP, pad::kStickDown},
      {key(SDL_KEYDOWN, SDLK_UP), SDL_JOYBUTTONDOWN, pad::kX},
      {key(SDL_KEYDOWN, SDLK_DOWN), SDL_JOYBUTTONDOWN, pad::kY},
      {key(SDL_KEYUP, SDLK_DOWN), SDL_JOYBUTTONUP, pad::kY},
      {key(SDL_KEYDOWN, SDLK_PAGEUP), SDL_JOYBUTTONDOWN, pad::kL},
      {key(SDL_KEYUP, SDLK_PAGEDOWN), SDL_JOYBUTTONUP, pad::kR},
      {key(SDL_KEYDOWN, SDLK_ESCAPE), SDL_JOYBUTTONDOWN, pad::kStart},
      {key(SDL_KEYDOWN, SDLK_RETURN), SDL_JOYBUTTONDOWN, pad::kStart},
      {SDL_Event{SDL_QUIT}, SDL_JOYBUTTONDOWN, pad::kStart},
      {key(SDL_KEYDOWN, SDLK_a), SDL_KEYDOWN, 0},  // unmapped: unchanged
      {down(pad::kX), SDL_JOYBUTTONDOWN, pad::kX},  // a real pad passes through
      {up(3), SDL_JOYBUTTONUP, 3},
  };
  for (const auto& c : cases) {
    SDL_Event e = c.in;
    pad_translate(&e);
    SCOPED_TRACE(testing::Message() << "in type " << int(c.in.type) << " key " << int(c.in.key.keysym.sym));
    EXPECT_EQ(e.type, c.type);
    if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) {
      EXPECT_EQ(e.jbutton.button, c.button);
      EXPECT_EQ(e.jbutton.which, 0);
    }
  }
}

TEST_P(GameTest, DesktopKeysAndCloseRequestsDriveTheGame) {
  push(key(SDL_KEYDOWN, SDLK_s));
  push(key(SDL_KEYDOWN, SDLK_UP));
  push(key(SDL_KEYDOWN, SDLK_F1));
  push(key(SDL_KEYUP, SDLK_s));
  passes(4);
  EXPECT_EQ(game_->left_direction(), 0);
  EXPECT_EQ(game_->right_direction(), -1);
  EXPECT_EQ(game_->left_bat()->get_y(), 113);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  game_->pass();
  EXPECT_FALSE(game_->running());
}

// The view of the last picture follows each sprite as drawn, through both
// ways of drawing a pass, and empties when the game shuts down.
TEST_P(GameTest, ShownPlacesAreWhereTheLastPictureDrewEachSprite) {
  const game::ShownPlaces& shown = game_->shown_places();
  const auto same = [](const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  const auto drawn = [](const ZKSprite* s) {
    SDL_Rect r = {0, 0, 0, 0};
    s->drawn_rect(&r);
    return r;
  };
  EXPECT_EQ(shown.ball.w, 0) << "nothing is shown before the first pass";
  push(down(pad::kStickDown));
  push(down(pad::kX));
  for (int i = 0; i < 12; ++i) {
    if (i % 3 == 2) {
      game_->full_redraw_pass();
    } else {
      game_->pass();
    }
    SCOPED_TRACE(i);
    EXPECT_TRUE(same(shown.ball, drawn(game_->ball())));
    EXPECT_TRUE(same(shown.left_bat, drawn(game_->left_bat())));
    EXPECT_TRUE(same(shown.right_bat, drawn(game_->right_bat())));
  }
  EXPECT_GT(shown.left_bat.y, game::kBatStartY) << "the left bat moved down";
  EXPECT_LT(shown.right_bat.y, game::kBatStartY) << "the right bat moved up";
  EXPECT_EQ(shown.left_bat.x, game::kLeftBatX);
  EXPECT_EQ(shown.right_bat.x, game::kRightBatX);
  game_->shutdown();
  EXPECT_EQ(shown.ball.w, 0);
  EXPECT_EQ(shown.left_bat.h, 0);
}

// shutdown() frees what start() made and quits SDL once: a second shutdown,
// or the destructor after it, leaves an SDL that someone else started alone.
TEST_P(GameTest, ShutdownLeavesNothingBehindAndQuitsSdlOnce) {
  game_->shutdown();
  EXPECT_EQ(game_->ball(), nullptr);
  EXPECT_EQ(game_->right_bat(), nullptr);
  EXPECT_EQ(game_->left_bat(), nullptr);
  EXPECT_EQ(game_->screen(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  game_->shutdown();
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "a second shutdown quit SDL again";
  game_.reset();
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the destructor quit SDL again";
  SDL_Quit();
}

// Start-up failures name what failed, shut SDL down, and leave nothing half made.
TEST(GameStartUp, MissingAssetsAreReportedByName) {
  const std::string dir = temp_dir() + "/partial-assets";
  ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
  const char* files[] = {"board.bmp", "vera.bmp", "ball.bmp", "bat.bmp"};
  for (int present = 0; present < 4; ++present) {
    // Only the files before `present` are there.
    if (present > 0) {
      const std::string cp = std::string("cp ") + VOLAMO_ASSETS_DIR + "/" + files[present - 1] +
                             " " + dir + "/";
      ASSERT_EQ(system(cp.c_str()), 0);
    }
    ASSERT_EQ(chdir(dir.c_str()), 0);
    game::Game g(32);
    EXPECT_FALSE(g.start());
    EXPECT_EQ(g.error().rfind(std::string("cannot load ") + files[present], 0), 0u) << g.error();
    EXPECT_EQ(g.error().find('\n'), std::string::npos);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL is shut down again";
  }
  // Without vera.dat the font falls back to its fixed advance and the game runs.
  ASSERT_EQ(system((std::string("cp ") + VOLAMO_ASSETS_DIR + "/bat.bmp " + dir + "/").c_str()), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  game::Game g(32);
  EXPECT_TRUE(g.start()) << g.error();
  g.pass();
  ASSERT_EQ(chdir(VOLAMO_ASSETS_DIR), 0);
}

}  // namespace
