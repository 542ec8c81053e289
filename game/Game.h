// The table-tennis game: start-up, the frame loop's pass, the controls and
// the rules of play. main() runs it; tests drive its passes directly.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "ZKFont.h"
#include "ZKSprite.h"
#include "ZKSurface.h"

namespace game {

constexpr unsigned int kScreenWidth = 320;   // pixels
constexpr unsigned int kScreenHeight = 240;  // pixels
constexpr Uint32 kSdlSubsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;

constexpr float kServeSpeedX = 4.3f;  // pixels per ball step
constexpr float kServeSpeedY = 2.8f;  // pixels per ball step, downward
constexpr unsigned int kBallStepMs = 20;
constexpr Uint32 kPointPauseMs = 2000;
constexpr Uint32 kPassSleepMs = 5;
constexpr int kLeftServeX = 5;                                     // pixels
constexpr int kRightServeX = static_cast<int>(kScreenWidth) - 5;   // 315
constexpr int kBatStartY = 110;
constexpr int kLeftBatX = 40;
constexpr int kRightBatX = static_cast<int>(kScreenWidth) - 40;    // 280
constexpr int kScoreRow = 5;
constexpr int kLeftScoreX = kScreenWidth / 4;       // 80
constexpr int kRightScoreX = kScreenWidth * 3 / 4;  // 240

constexpr const char* kBoardFile = "board.bmp";
constexpr const char* kBallFile = "ball.bmp";
constexpr const char* kBatFile = "bat.bmp";
constexpr const char* kGlyphFile = "vera.bmp";
constexpr const char* kWidthFile = "vera.dat";

class Game {
 public:
  // `bpp` is the video mode's depth; 0, the game's own choice, takes the
  // display's current depth.
  explicit Game(int bpp = 0);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Start-up, the loop until Start, shutdown. Returns the exit status: 0
  // after Start, 1 after a start-up failure (reported on standard error).
  int run();

  // Brings SDL up, opens the screen and loads the five files from the
  // working directory. False when something failed; error() then says what
  // in one line and SDL is shut down again.
  bool start();
  const std::string& error() const { return error_; }
  // One pass of the frame loop: one event, bats, drawing, rules, flip, sleep.
  void pass();
  bool running() const { return quit_requested_ == 0; }
  // Frees what start() made and shuts SDL down.
  void shutdown();

  // The control table: joystick button events change the held directions or
  // request the quit; every other event is ignored.
  void handle_event(const SDL_Event& event);

  // State, read by tests.
  ZKSprite* ball() const { return ball_.get(); }
  ZKSprite* right_bat() const { return right_bat_.get(); }
  ZKSprite* left_bat() const { return left_bat_.get(); }
  SDL_Surface* screen() const { return screen_; }
  int left_direction() const { return left_held_direction_; }
  int right_direction() const { return right_held_direction_; }
  int left_score() const { return left_score_; }
  int right_score() const { return right_score_; }

 private:
  bool fail(const std::string& what);
  void move_bat(ZKSprite* bat, int held_direction);
  void apply_rules();
  void serve(int x, float velocity_x);
  void draw_scores();

  int bpp_;
  bool sdl_started_ = false;
  SDL_Surface* screen_ = nullptr;  // the display surface, owned by SDL
  zk::SurfacePtr background_;
  std::unique_ptr<ZKFont> score_font_;
  std::unique_ptr<ZKSprite> ball_;
  std::unique_ptr<ZKSprite> right_bat_;
  std::unique_ptr<ZKSprite> left_bat_;
  int right_held_direction_ = 0;  // -1 up, 0, +1 down: pixels per pass
  int left_held_direction_ = 0;
  int left_score_ = 0;
  int right_score_ = 0;
  int quit_requested_ = 0;
  std::string error_;
};

}  // namespace game
