// The table-tennis game: start-up, the frame loop's pass, the controls and
// the rules of play. main() runs it; tests drive its passes directly.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "PictureState.h"
#include "Repaint.h"
#include "ShownPlaces.h"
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
constexpr int kBallStartX = 5;  // pixels; the first ball is not served
constexpr int kBallStartY = 5;
// Walls and out lines, tested against the ball's world position (pixels).
constexpr float kTopWallY = 1.0f;       // at or above it the ball bounces...
constexpr float kTopWallResetY = 2.0f;  // ...and is put here
constexpr float kBottomWallY = static_cast<float>(kScreenHeight - 1);  // 239: y + height reaching it bounces
constexpr float kLeftOutLine = 2.0f;    // a ball left of it is out on the left
constexpr float kRightOutLine = static_cast<float>(kScreenWidth - 5);  // 315: out right of it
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

// How run() draws each pass: only what changed (pass), or everything
// (full_redraw_pass, the reference the other is checked against).
enum class Drawing { kChanges, kWhole };

class Game {
 public:
  // `bpp` is the video mode's depth; 0, the game's own choice, takes the
  // display's current depth.
  explicit Game(int bpp = 0, Drawing drawing = Drawing::kChanges);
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
  // One pass of the frame loop: one event, bats, rules, the sprites' timers;
  // then the board is copied back wherever one of the five things (two
  // scores, ball, right bat, left bat) is no longer shown where and as it was
  // shown last, and wherever it is shown now, everything there is drawn
  // again in order, and only those places are updated (SDL_UpdateRects; no
  // call when nothing changed); then the 5 ms sleep. The first pass, and one
  // after the window was exposed or its video mode or fullscreen state
  // changed, draws everything and flips.
  void pass();
  // One pass that draws everything and flips, in the loop's original order:
  // event, bats, background, rules, scores, each sprite's timers and
  // drawing, flip, sleep. The next pass() draws everything too.
  void full_redraw_pass();
  bool running() const { return !quit_requested_; }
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
  // Where the last picture, whole or in part, showed the ball and the bats;
  // the same object for the game's whole life, for sources that read it
  // each pass.
  const ShownPlaces& shown_places() const { return shown_places_; }
  // The state of the picture on the screen (number 0 before the first): in
  // play, what the last pass that showed a picture showed; in show mode,
  // the given state it shows. The same object for the game's whole life.
  const PictureState& picture() const { return picture_; }
  // The game number the pictures carry (1 unless set): a room of online
  // play counts its games.
  void set_game_number(std::uint32_t game) { picture_.game = game; }

  // Show mode, for an online game's guest: the host's pictures drawn again,
  // with no rules of its own. Start-up, show passes until Start, shutdown;
  // returns what run() returns.
  int run_shows();
  // One pass of show mode: one event, of which only Start counts (it ends
  // the loop) besides a window that may have lost its picture (drawn whole
  // again); then the newest given state, when it is newer than the one
  // shown, placed and drawn as pass() draws (only what changed, or
  // everything on the first picture and after a lost one) and shown; then
  // the 5 ms sleep. No bat moves, no rule or sprite timer runs, and nothing
  // is drawn before the first state.
  void show_pass();
  // A state for show mode to show at its next pass: kept when it is newer
  // (is_newer) than every state given before, else dropped.
  void give_picture(const PictureState& state);

 private:
  // What the screen shows of one of the five things: where, clipped to the
  // screen (w = h = 0 when nothing), and a number that changes when its
  // picture does (a score, a frame). For a sprite, `drawn` is where it is
  // drawn before clipping (all 0 when it is not), what a pass compares.
  struct Look {
    SDL_Rect at{0, 0, 0, 0};
    int content = 0;
    SDL_Rect drawn{0, 0, 0, 0};
  };
  // The five things, named in drawing order.
  struct Shown {
    Look left_score, right_score;
    Look ball, right_bat, left_bat;
  };
  // A sprite beside what the screen shows of it.
  struct SpriteLook {
    const ZKSprite* sprite;
    Look* look;
  };
  // A score as drawn: the number, its text and where the text's cells lie.
  struct ScoreText {
    int value = -1;  // none yet
    char text[32] = "";
    Look look;
  };
  // The display surface's identity and layout: a change to any of them
  // (a new video mode, fullscreen) calls for drawing everything. SDL sets
  // format_version anew whenever a surface's format is made again, as a new
  // video mode does even at the same address, size and depth.
  struct ScreenState {
    SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    Uint32 flags = 0;
    int w = 0, h = 0, bpp = 0;
    unsigned int format_version = 0;
    bool operator==(const ScreenState& o) const {
      return surface == o.surface && pixels == o.pixels && flags == o.flags && w == o.w &&
             h == o.h && bpp == o.bpp && format_version == o.format_version;
    }
  };

  bool fail(const std::string& what);
  // The first steps of both passes: one event, then each bat by its held
  // direction.
  void take_event_and_move_bats();
  // At most one event, through the control table; a window event that may
  // have lost the picture marks it for drawing whole.
  void take_event();
  void move_bat(ZKSprite* bat, int held_direction);
  void apply_rules();
  void serve(int x, float velocity_x);
  void draw_scores();
  // Brings the score's text and place up to date with its value; true when
  // they changed.
  bool update_score(ScoreText* score, int value, int x);
  // A sprite's look; true when it differs from `*look`, which it replaces.
  bool update_sprite_look(const ZKSprite& sprite, Look* look) const;
  // The board and everything over it inside the clip rectangle `area`.
  void repaint(const SDL_Rect& area);
  void draw_everything();
  // Steps after the timers in pass(): compares, repaints, updates.
  void show_changes();
  // The three sprites and their looks, in drawing order.
  void sprite_looks(SpriteLook (&out)[3]);
  // Copies where the sprites' looks say they are drawn into shown_places_.
  void publish_shown_places();
  // A picture was shown: its number and what the looks and scores say into
  // picture_.
  void record_picture();
  // Show mode: the scores and sprites as `state` has them.
  void place(const PictureState& state);

  int bpp_;
  Drawing drawing_;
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
  bool quit_requested_ = false;
  std::string error_;

  // What the last pass showed, for pass() to compare with.
  bool draw_whole_ = true;  // nothing shown yet, or the picture was lost
  ScreenState shown_screen_;
  Shown shown_;
  ShownPlaces shown_places_;
  PictureState picture_;
  // Show mode: the newest state given; game 0 and number 0, older than any,
  // before the first.
  PictureState given_ = PictureState{0, 0, 0, 0, {}, {}, {}};
  ScoreText left_text_, right_text_;
  RepaintList repaints_;
};

}  // namespace game
