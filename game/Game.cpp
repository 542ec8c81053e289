#include "Game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Pad.h"
#include "PadButtons.h"
#include "Window.h"
#include "WindowIcon.h"

namespace game {

namespace {

// Field by field, in one comparison: SDL_Rect is 8 bytes without padding.
static_assert(sizeof(SDL_Rect) == sizeof(Uint64), "SDL_Rect packs into 64 bits");
bool same_rect(const SDL_Rect& a, const SDL_Rect& b) {
  Uint64 x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// A window exposed, resized or restored from an icon may have lost its
// picture.
bool loses_picture(const SDL_Event& event) {
  const bool restored = event.type == SDL_ACTIVEEVENT && event.active.gain != 0 &&
                        (event.active.state & SDL_APPACTIVE) != 0;
  return event.type == SDL_VIDEOEXPOSE || event.type == SDL_VIDEORESIZE || restored;
}

}  // namespace

Game::Game(int bpp, Drawing drawing) : bpp_(bpp), drawing_(drawing) {}

Game::~Game() { shutdown(); }

int Game::run() {
  if (!start()) {
    std::fprintf(stderr, "volamo: %s\n", error_.c_str());
    return 1;
  }
  while (running()) {
    if (drawing_ == Drawing::kWhole) {
      full_redraw_pass();
    } else {
      pass();
    }
  }
  shutdown();
  return 0;
}

int Game::run_shows() {
  if (!start()) {
    std::fprintf(stderr, "volamo: %s\n", error_.c_str());
    return 1;
  }
  while (running()) show_pass();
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
  pad::open();  // a missing pad is no failure; the pad layer reads what is there
  pad::set_claim_hook(window::handle_event);  // the window's own keys (fullscreen)
  SDL_ShowCursor(0);
  SDL_WM_SetCaption("Volamo", "Volamo");
  set_window_icon();  // desktop build only; before the video mode, as SDL asks
  screen_ = SDL_SetVideoMode(kScreenWidth, kScreenHeight, bpp_, 0);
  if (!screen_) return fail("cannot set the 320x240 video mode");
  window::apply_start_request();  // the launcher's --fullscreen

  background_ = zk::load_display_image(kBoardFile);
  if (!background_) return fail(std::string("cannot load ") + kBoardFile);

  score_font_ = std::make_unique<ZKFont>(kGlyphFile, kWidthFile);
  if (!score_font_->is_loaded()) return fail(std::string("cannot load ") + kGlyphFile);

  ball_ = std::make_unique<ZKSprite>(kBallFile, kSpriteFrames);
  if (!ball_->is_loaded()) return fail(std::string("cannot load ") + kBallFile);
  ball_->set_transparent_colour(0, 0, 0);
  ball_->set_velocities(kServeSpeedX, kServeSpeedY);
  ball_->set_auto_move(kBallStepMs);
  ball_->set_world_position(kBallStartX, kBallStartY);

  right_bat_ = std::make_unique<ZKSprite>(kBatFile, kSpriteFrames);
  if (!right_bat_->is_loaded()) return fail(std::string("cannot load ") + kBatFile);
  right_bat_->set_transparent_colour(0, 0, 0);
  right_bat_->set_world_position(kRightBatX, kBatStartY);

  left_bat_ = std::make_unique<ZKSprite>(kBatFile, kSpriteFrames);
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
  draw_whole_ = true;  // a later start shows a new screen
  shown_places_ = ShownPlaces();  // nothing of this game is shown any more
  picture_ = PictureState{picture_.game, 0, 0, 0, {}, {}, {}};
  given_ = PictureState{0, 0, 0, 0, {}, {}, {}};
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
}

void Game::handle_event(const SDL_Event& event) {
  if (event.type == SDL_JOYBUTTONDOWN) {
    switch (event.jbutton.button) {
      case pad::kStickUp: left_held_direction_ = -1; break;
      case pad::kStickDown: left_held_direction_ = +1; break;
      case pad::kStart: quit_requested_ = true; break;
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
  if (ball.world_y <= kTopWallY) {
    ball.world_y = kTopWallResetY;
    ball.velocity_y = -ball.velocity_y;
  }
  const int ball_height = ball.get_height();
  if (ball.world_y + static_cast<float>(ball_height) >= kBottomWallY) {
    // Put back with y + height one short of the wall.
    ball.world_y = kBottomWallY - static_cast<float>(ball_height) - 1.0f;
    ball.velocity_y = -ball.velocity_y;
  }
  if (ball.world_x < kLeftOutLine) {
    ++right_score_;
    serve(kLeftServeX, kServeSpeedX);
  }
  if (ball.world_x > kRightOutLine) {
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

void Game::take_event() {
  SDL_Event event;
  if (!pad::poll_event(&event)) return;
  if (loses_picture(event)) draw_whole_ = true;
  handle_event(event);
}

void Game::take_event_and_move_bats() {
  take_event();
  move_bat(right_bat_.get(), right_held_direction_);
  move_bat(left_bat_.get(), left_held_direction_);
}

void Game::full_redraw_pass() {
  take_event_and_move_bats();
  SDL_UpperBlit(background_.get(), nullptr, screen_, nullptr);
  apply_rules();
  draw_scores();
  ball_->update_everything();
  right_bat_->update_everything();
  left_bat_->update_everything();
  SDL_Flip(screen_);
  SpriteLook sprites[3];
  sprite_looks(sprites);
  for (const SpriteLook& s : sprites) update_sprite_look(*s.sprite, s.look);
  publish_shown_places();
  record_picture();
  draw_whole_ = true;  // what pass() knows of the screen is out of date
  SDL_Delay(kPassSleepMs);
}

void Game::pass() {
  take_event_and_move_bats();
  // Nothing is drawn before the rules: during the pause after a point the
  // screen keeps the last pass's picture.
  apply_rules();
  ball_->run_timers();
  right_bat_->run_timers();
  left_bat_->run_timers();
  show_changes();
  SDL_Delay(kPassSleepMs);
}

bool Game::update_score(ScoreText* score, int value, int x) {
  if (score->value == value) return false;
  score->value = value;
  std::snprintf(score->text, sizeof score->text, "%d", value);
  score->look.at = clip_to_screen(x, kScoreRow, score_font_->text_width(score->text), 16,
                                  screen_->w, screen_->h);
  score->look.content = value;
  return true;
}

bool Game::update_sprite_look(const ZKSprite& sprite, Look* look) const {
  SDL_Rect drawn = {0, 0, 0, 0};
  sprite.drawn_rect(&drawn);  // leaves it all 0 when not drawn
  const int frame = static_cast<int>(sprite.get_currentFrame());
  if (same_rect(drawn, look->drawn) && frame == look->content) return false;
  look->drawn = drawn;
  look->at = clip_to_screen(drawn.x, drawn.y, drawn.w, drawn.h, screen_->w, screen_->h);
  look->content = frame;
  return true;
}

void Game::draw_everything() {
  SDL_UpperBlit(background_.get(), nullptr, screen_, nullptr);
  score_font_->print_string(left_text_.text, kLeftScoreX, kScoreRow, screen_);
  score_font_->print_string(right_text_.text, kRightScoreX, kScoreRow, screen_);
  ball_->draw_onto(screen_);
  right_bat_->draw_onto(screen_);
  left_bat_->draw_onto(screen_);
}

void Game::repaint(const SDL_Rect& area) {
  SDL_Rect clip = area;
  SDL_SetClipRect(screen_, &clip);
  SDL_Rect from = area, to = area;
  SDL_UpperBlit(background_.get(), &from, screen_, &to);
  // Scores that meet the area lie in it whole (see RepaintList::take_in_whole).
  if (rects_overlap(left_text_.look.at, area))
    score_font_->print_string(left_text_.text, kLeftScoreX, kScoreRow, screen_);
  if (rects_overlap(right_text_.look.at, area))
    score_font_->print_string(right_text_.text, kRightScoreX, kScoreRow, screen_);
  if (rects_overlap(shown_.ball.at, area)) ball_->draw_onto(screen_);
  if (rects_overlap(shown_.right_bat.at, area)) right_bat_->draw_onto(screen_);
  if (rects_overlap(shown_.left_bat.at, area)) left_bat_->draw_onto(screen_);
}

void Game::sprite_looks(SpriteLook (&out)[3]) {
  out[0] = {ball_.get(), &shown_.ball};
  out[1] = {right_bat_.get(), &shown_.right_bat};
  out[2] = {left_bat_.get(), &shown_.left_bat};
}

void Game::publish_shown_places() {
  shown_places_.ball = shown_.ball.drawn;
  shown_places_.left_bat = shown_.left_bat.drawn;
  shown_places_.right_bat = shown_.right_bat.drawn;
}

void Game::show_changes() {
  screen_ = SDL_GetVideoSurface();
  if (!screen_) return;
  const ScreenState screen_state{screen_,    screen_->pixels, screen_->flags,
                                 screen_->w, screen_->h,      screen_->format->BitsPerPixel,
                                 screen_->format_version};
  if (!(screen_state == shown_screen_)) {
    draw_whole_ = true;
    shown_screen_ = screen_state;
    left_text_.value = right_text_.value = -1;  // placed anew on this screen
  }
  const bool scores_changed[2] = {update_score(&left_text_, left_score_, kLeftScoreX),
                                  update_score(&right_text_, right_score_, kRightScoreX)};
  SpriteLook sprites[3];
  sprite_looks(sprites);
  if (draw_whole_) {
    draw_whole_ = false;
    shown_.left_score = left_text_.look;
    shown_.right_score = right_text_.look;
    for (const SpriteLook& s : sprites) {
      s.look->content = -1;  // differs from any frame
      update_sprite_look(*s.sprite, s.look);
    }
    publish_shown_places();
    draw_everything();
    SDL_Flip(screen_);
    record_picture();
    return;
  }
  // The old places are where things were last shown, which after a serve
  // is not where the ball's position said before it moved.
  repaints_.clear();
  const struct {
    const ScoreText* text;
    Look* look;
  } scores[2] = {{&left_text_, &shown_.left_score}, {&right_text_, &shown_.right_score}};
  for (int i = 0; i < 2; ++i) {
    if (!scores_changed[i]) continue;
    repaints_.add(scores[i].look->at);
    *scores[i].look = scores[i].text->look;
    repaints_.add(scores[i].look->at);
  }
  bool moved = false;
  for (const SpriteLook& s : sprites) {
    const SDL_Rect old_place = s.look->at;
    if (!update_sprite_look(*s.sprite, s.look)) continue;
    moved = true;
    repaints_.add(old_place);
    repaints_.add(s.look->at);
  }
  if (moved) publish_shown_places();
  if (repaints_.count() == 0) return;
  for (bool grew = true; grew;) {
    grew = repaints_.take_in_whole(left_text_.look.at);
    grew = repaints_.take_in_whole(right_text_.look.at) || grew;
  }
  for (int i = 0; i < repaints_.count(); ++i) repaint(repaints_[i]);
  SDL_SetClipRect(screen_, nullptr);
  SDL_UpdateRects(screen_, repaints_.count(), repaints_.rects());
  record_picture();
}

namespace {

SpritePicture sprite_picture(const SDL_Rect& drawn, int frame) {
  // A sprite not drawn has a drawn rectangle of all 0.
  return {drawn.w != 0, static_cast<std::uint16_t>(drawn.x), static_cast<std::uint16_t>(drawn.y),
          static_cast<std::uint16_t>(frame)};
}

}  // namespace

void Game::record_picture() {
  ++picture_.number;
  picture_.left_score = static_cast<std::uint32_t>(left_score_);
  picture_.right_score = static_cast<std::uint32_t>(right_score_);
  picture_.ball = sprite_picture(shown_.ball.drawn, shown_.ball.content);
  picture_.right_bat = sprite_picture(shown_.right_bat.drawn, shown_.right_bat.content);
  picture_.left_bat = sprite_picture(shown_.left_bat.drawn, shown_.left_bat.content);
}

// --- Show mode ---------------------------------------------------------------

void Game::give_picture(const PictureState& state) {
  if (is_newer(state, given_)) given_ = state;
}

void Game::place(const PictureState& state) {
  left_score_ = static_cast<int>(state.left_score);
  right_score_ = static_cast<int>(state.right_score);
  const struct {
    ZKSprite* sprite;
    const SpritePicture& picture;
  } sprites[3] = {{ball_.get(), state.ball}, {right_bat_.get(), state.right_bat},
                  {left_bat_.get(), state.left_bat}};
  for (const auto& s : sprites) {
    s.sprite->set_visibility(s.picture.shown);
    s.sprite->set_currentFrame(s.picture.frame);
    s.sprite->set_world_position(s.picture.x, s.picture.y);
    s.sprite->map_world_to_screen();  // drawn where the host drew it: whole, non-negative pixels
  }
}

void Game::show_pass() {
  SDL_Event event;
  if (pad::poll_event(&event)) {
    if (loses_picture(event)) draw_whole_ = true;
    if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button == pad::kStart) quit_requested_ = true;
  }
  const bool newer = given_.number != 0 && (picture_.number == 0 || is_newer(given_, picture_));
  if (newer) place(given_);
  if (newer || picture_.number != 0) {
    // show_changes counts a picture of its own when it shows one; what is
    // on the screen is the given state, or still the one shown before.
    const PictureState shown = newer ? given_ : picture_;
    show_changes();
    picture_ = shown;
  }
  SDL_Delay(kPassSleepMs);
}

}  // namespace game
