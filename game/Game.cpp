#include "Game.h"

#include <cstdio>
#include <cstdlib>

#include "Pad.h"
#include "PadButtons.h"
#include "Window.h"
#include "WindowIcon.h"

namespace game {

Game::Game(int bpp) : bpp_(bpp) {}

Game::~Game() { shutdown(); }

int Game::run() {
  if (!start()) {
    std::fprintf(stderr, "volamo: %s\n", error_.c_str());
    return 1;
  }
  while (running()) pass();
  shutdown();
  return 0;
}

bool Game::fail(const std::string& what) {
  error_ = what + ": " + SDL_GetError();
  shutdown();
  return false;
}

bool Game::start() {
  // Audio is started but never used (SDL still starts without a sound device).
  if (SDL_Init(kSdlSubsystems) != 0) return fail("cannot start SDL");
  sdl_started_ = true;
  pad_open();  // a missing pad is no failure; the pad layer reads what is there
  SDL_ShowCursor(0);
  SDL_WM_SetCaption("Volamo", "Volamo");
  set_window_icon();  // desktop build only; before the video mode, as SDL asks
  screen_ = SDL_SetVideoMode(kScreenWidth, kScreenHeight, bpp_, 0);
  if (!screen_) return fail("cannot set the 320x240 video mode");
  window_apply_start_request();  // the launcher's --fullscreen

  background_ = zk::load_display_image(kBoardFile);
  if (!background_) return fail(std::string("cannot load ") + kBoardFile);

  score_font_ = std::make_unique<ZKFont>(kGlyphFile, kWidthFile);
  if (!score_font_->is_loaded()) return fail(std::string("cannot load ") + kGlyphFile);

  ball_ = std::make_unique<ZKSprite>(kBallFile, 1);
  if (!ball_->is_loaded()) return fail(std::string("cannot load ") + kBallFile);
  ball_->set_transparent_colour(0, 0, 0);
  ball_->set_velocities(kServeSpeedX, kServeSpeedY);
  ball_->set_auto_move(kBallStepMs);
  ball_->set_world_position(5, 5);

  right_bat_ = std::make_unique<ZKSprite>(kBatFile, 1);
  if (!right_bat_->is_loaded()) return fail(std::string("cannot load ") + kBatFile);
  right_bat_->set_transparent_colour(0, 0, 0);
  right_bat_->set_world_position(kRightBatX, kBatStartY);

  left_bat_ = std::make_unique<ZKSprite>(kBatFile, 1);
  if (!left_bat_->is_loaded()) return fail(std::string("cannot load ") + kBatFile);
  left_bat_->set_transparent_colour(0, 0, 0);
  left_bat_->set_world_position(kLeftBatX, kBatStartY);
  return true;
}

void Game::shutdown() {
  // Surfaces go before SDL does.
  left_bat_.reset();
  right_bat_.reset();
  ball_.reset();
  score_font_.reset();
  background_.reset();
  screen_ = nullptr;
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
}

void Game::handle_event(const SDL_Event& event) {
  if (event.type == SDL_JOYBUTTONDOWN) {
    switch (event.jbutton.button) {
      case pad::kStickUp: left_held_direction_ = -1; break;
      case pad::kStickDown: left_held_direction_ = +1; break;
      case pad::kStart: quit_requested_ = 1; break;
      case pad::kX: right_held_direction_ = -1; break;
      case pad::kY: right_held_direction_ = +1; break;
      default: break;
    }
  } else if (event.type == SDL_JOYBUTTONUP) {
    // A release clears only the direction its button stands for.
    switch (event.jbutton.button) {
      case pad::kStickUp:
        if (left_held_direction_ < 0) left_held_direction_ = 0;
        break;
      case pad::kStickDown:
        if (left_held_direction_ > 0) left_held_direction_ = 0;
        break;
      case pad::kL:
      case pad::kX:
        if (right_held_direction_ < 0) right_held_direction_ = 0;
        break;
      case pad::kR:
      case pad::kY:
        if (right_held_direction_ > 0) right_held_direction_ = 0;
        break;
      default: break;
    }
  }
}

void Game::move_bat(ZKSprite* bat, int held_direction) {
  int new_y = bat->get_y() + held_direction;
  if (new_y <= 0) new_y = 1;
  // Compared as unsigned: the lowest top edge keeps the bat's last row on
  // the screen's second-to-last row.
  const unsigned int lowest = kScreenHeight - static_cast<unsigned int>(bat->get_height()) - 1;
  if (static_cast<unsigned int>(new_y) > lowest) new_y = static_cast<int>(lowest);
  bat->set_world_position(bat->get_x(), new_y);
}

void Game::serve(int x, float velocity_x) {
  ball_->set_auto_move(0);
  SDL_Delay(kPointPauseMs);  // everything stands still; no events are taken
  ball_->set_world_position(x, std::rand() % static_cast<int>(kScreenHeight));
  ball_->make_visible();
  ball_->set_velocities(velocity_x, kServeSpeedY);
  ball_->set_auto_move(kBallStepMs);
}

void Game::apply_rules() {
  ZKSprite& ball = *ball_;
  if (ball.world_y <= 1.0f) {
    ball.world_y = 2.0f;
    ball.velocity_y = -ball.velocity_y;
  }
  const int ball_height = ball.get_height();
  if (ball.world_y + static_cast<float>(ball_height) >= static_cast<float>(kScreenHeight - 1)) {
    ball.world_y = static_cast<float>(static_cast<int>(kScreenHeight) - ball_height - 2);
    ball.velocity_y = -ball.velocity_y;
  }
  if (ball.world_x < 2.0f) {
    ++right_score_;
    serve(kLeftServeX, kServeSpeedX);
  }
  if (ball.world_x > static_cast<float>(kScreenWidth - 5)) {
    ++left_score_;
    serve(kRightServeX, -kServeSpeedX);
  }
  // A bat returns only a ball travelling toward it.
  if (ball.velocity_x > 0 && right_bat_->pp_collision(&ball)) ball.velocity_x = -ball.velocity_x;
  if (ball.velocity_x < 0 && left_bat_->pp_collision(&ball)) ball.velocity_x = -ball.velocity_x;
}

void Game::draw_scores() {
  score_font_->print_integer(left_score_, kLeftScoreX, kScoreRow);
  score_font_->print_integer(right_score_, kRightScoreX, kScoreRow);
}

void Game::pass() {
  SDL_Event event;
  if (pad_poll_event(&event)) handle_event(event);
  move_bat(right_bat_.get(), right_held_direction_);
  move_bat(left_bat_.get(), left_held_direction_);
  SDL_UpperBlit(background_.get(), nullptr, screen_, nullptr);
  apply_rules();
  draw_scores();
  ball_->update_everything();
  right_bat_->update_everything();
  left_bat_->update_everything();
  SDL_Flip(screen_);
  SDL_Delay(kPassSleepMs);
}

}  // namespace game
