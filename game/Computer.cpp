#include "Computer.h"

#include <cmath>
#include <cstdlib>

namespace computer {

namespace {

constexpr int kScreenHeight = 240;  // pixels: the picture the player looks at
// A ball step longer than this, or sightings further apart in time, is no
// step of one flight: a serve, or the pause after a point, lies between.
constexpr int kMaxStepPx = 8;
constexpr Uint32 kMaxStepMs = 200;
constexpr int kFlightSteps = 8;  // steps it reads the ball's motion from

int sign(int v) { return (v > 0) - (v < 0); }

// Where a ball whose top edge would be at `y` without the top and bottom
// edges is, bounced off them: between 0 and `lowest`.
float bounced(float y, float lowest) {
  for (int i = 0; i < 8 && (y < 0.0f || y > lowest); ++i) y = y < 0.0f ? -y : 2.0f * lowest - y;
  return y < 0.0f ? 0.0f : y > lowest ? lowest : y;
}

}  // namespace

Chance::Chance(std::uint32_t seed) {
  // A bijective mix (MurmurHash3's finaliser): every bit of the seed moves
  // about half the bits of the state. Only 0 mixes to 0, where xorshift
  // would stay.
  seed ^= seed >> 16;
  seed *= 0x85ebca6bu;
  seed ^= seed >> 13;
  seed *= 0xc2b2ae35u;
  seed ^= seed >> 16;
  state_ = seed ? seed : 0x9e3779b9u;
}

std::uint32_t Chance::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

float Chance::uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

float Chance::normal() {
  // Four uniforms sum to mean 2, variance 1/3.
  const float sum = uniform() + uniform() + uniform() + uniform();
  return (sum - 2.0f) * 1.7320508f;
}

Player::Player(Side side, std::uint32_t seed) : side_(side), chance_(seed), seen_{} {}

const Player::Sighting& Player::sighting(int back) const {
  return seen_[static_cast<unsigned>(newest_ - back) & (kSightings - 1)];
}

void Player::record(const SDL_Rect& ball, Uint32 now_ms) {
  if (ball.w == 0) return;  // not drawn
  if (count_ > 0) {
    const Sighting& last = sighting(0);
    if (last.x == ball.x && last.y == ball.y) return;
  }
  newest_ = (newest_ + 1) & (kSightings - 1);
  seen_[newest_] = {ball.x, ball.y, now_ms};
  if (count_ < kSightings) ++count_;
}

Player::Judged Player::judge(const SDL_Rect& bat, const SDL_Rect& ball, Uint32 now_ms) {
  // The latest picture taken in: shown a reaction time ago.
  int p = 0;
  while (p < count_ && now_ms - sighting(p).ms < kReactionMs) ++p;
  if (p >= count_) return Judged::kNotYet;
  const Sighting& last = sighting(p);
  // The flight that picture belongs to, read backwards step by step.
  int dir = 0, y_dir = 0, across = 0, down = 0;
  Uint32 first_ms = last.ms;
  for (int b = p, n = 0; b + 1 < count_ && n < kFlightSteps; ++b, ++n) {
    const Sighting& to = sighting(b);
    const Sighting& from = sighting(b + 1);
    const int dx = to.x - from.x, dy = to.y - from.y;
    // A bounce off the top or bottom edge is drawn as a picture of its own
    // where only y changes: the flight read starts after it, but the ball
    // has been in that column since the picture before it.
    if (dx == 0) first_ms = from.ms;
    if (dx == 0 || std::abs(dx) > kMaxStepPx || std::abs(dy) > kMaxStepPx || to.ms - from.ms > kMaxStepMs)
      break;
    if (dir == 0) dir = sign(dx);
    if (sign(dx) != dir) break;  // a bat turned it
    if (y_dir == 0) y_dir = sign(dy);  // the latest vertical direction
    across += std::abs(dx);
    down += std::abs(dy);
    first_ms = from.ms;
  }
  if (dir == 0 || last.ms == first_ms) return Judged::kNotYet;
  const int toward = side_ == Side::kRight ? 1 : -1;
  if (dir != toward) {
    // Going away: back to the middle to wait for it.
    aim_ = kScreenHeight / 2;
    aim_distance_ = 0;
    doubt_ = 0.0f;
    return Judged::kAimed;
  }
  // The ball's top-left corner is in the bat's column when it touches the bat.
  const int column = side_ == Side::kRight ? bat.x - ball.w : bat.x + bat.w;
  const float per_ms = static_cast<float>(across) / static_cast<float>(last.ms - first_ms);
  const float slope = static_cast<float>(down) / static_cast<float>(across);
  // Where it is believed to be now, from where it was seen and how fast it went.
  const float gone = per_ms * static_cast<float>(now_ms - last.ms);
  const float to_go = static_cast<float>((column - last.x) * dir) - gone;
  const float path = to_go * std::sqrt(1.0f + slope * slope);
  if (path < kCommitPixels) return Judged::kSet;
  const float ahead = static_cast<float>((column - last.x) * dir);
  const float rise = slope * ahead;
  const float lowest = static_cast<float>(kScreenHeight - ball.h);
  const float meets = bounced(static_cast<float>(last.y) + static_cast<float>(y_dir) * rise, lowest);
  const float spread = kErrorPerPixel * path;
  float aim = meets + static_cast<float>(ball.h) / 2.0f + chance_.normal() * spread;
  aim = aim < 0.0f ? 0.0f : aim > kScreenHeight ? static_cast<float>(kScreenHeight) : aim;
  aim_ = static_cast<int>(aim + 0.5f);
  aim_distance_ = static_cast<int>(path + 0.5f);
  // What it cannot be sure of: its error, and the slope read from whole
  // pixels (each end of the flight seen up to a pixel short, either way).
  const float slope_doubt = (1.0f + slope) / static_cast<float>(across > 1 ? across - 1 : 1);
  doubt_ = kSureSpreads * spread + slope_doubt * ahead + kDoubtPixels;
  return Judged::kAimed;
}

int Player::decide(const game::ShownPlaces& shown, Uint32 now_ms) {
  record(shown.ball, now_ms);
  if (held_ != 0) {
    if (--hold_passes_ > 0) return held_;
    held_ = 0;
    next_look_ms_ = now_ms + kLookMs;
    looked_ = true;
    return 0;
  }
  if (looked_ && static_cast<Sint32>(now_ms - next_look_ms_) < 0) return 0;
  const SDL_Rect& bat = side_ == Side::kRight ? shown.right_bat : shown.left_bat;
  looked_ = true;
  next_look_ms_ = now_ms;  // nothing to see yet: look again next pass
  if (bat.h == 0 || shown.ball.w == 0) return 0;  // not drawn: nothing to play from
  const Judged judged = judge(bat, shown.ball, now_ms);
  if (judged == Judged::kNotYet) return 0;
  next_look_ms_ = now_ms + kLookMs;
  if (judged == Judged::kSet) return 0;
  const int gap = aim_ - (bat.y + bat.h / 2);
  if (static_cast<float>(std::abs(gap)) <= static_cast<float>(kStartGap) + doubt_) return 0;
  // Held for as many passes as it judges the move to take, one pixel a pass.
  const float passes = static_cast<float>(std::abs(gap)) * (1.0f + kHoldError * chance_.normal());
  hold_passes_ = static_cast<int>(passes + 0.5f);
  if (hold_passes_ < kMinHoldPasses) hold_passes_ = kMinHoldPasses;
  held_ = sign(gap);
  return held_;
}

}  // namespace computer
