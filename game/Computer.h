// The computer player's decisions for one bat, with no SDL calls and no game
// state: it is shown what the last picture showed (game::ShownPlaces) and the
// tick count, once a pass, and answers which way it holds its bat's key.
// It plays as a person would: it sees only where the ball and its own bat
// were drawn, takes the ball's motion from successive pictures, acts on what
// it saw a reaction time ago, aims where it judges the ball will meet its
// bat's column (bounces off the top and bottom edges included) with an error
// that grows with the distance the ball still has to travel, and holds a key
// for a judged number of passes before it looks again. Its chance comes from
// a generator of its own, never from rand().
#pragma once
#include <SDL.h>

#include <cstdint>

#include "ShownPlaces.h"

namespace computer {

enum class Side { kLeft, kRight };

// How the player plays; every distance is in screen pixels.
constexpr Uint32 kReactionMs = 150;  // what it acts on was shown this long ago
constexpr Uint32 kLookMs = 120;      // between looks, and from the end of a hold to the next
// Its aim's error: spread per pixel of path the ball still has to travel.
constexpr float kErrorPerPixel = 0.12f;
// It moves only when sure its bat would miss: when its aim is further from
// the bat's centre than kStartGap and what it doubts of its aim:
// kSureSpreads spreads of its error (which never exceeds 3.47 spreads), the
// most that reading the ball's slope from whole pixels can be wrong by over
// the width still to go, and kDoubtPixels. A ball coming at the middle of
// the bat is therefore never met by a move away.
constexpr int kStartGap = 10;
constexpr float kSureSpreads = 3.5f;
constexpr float kDoubtPixels = 2.0f;
// Once the ball has less than this path to go its stroke is set: it judges
// no more.
constexpr float kCommitPixels = 40.0f;
constexpr float kHoldError = 0.4f;  // spread of a hold's length, as a share of the move
constexpr int kMinHoldPasses = 4;   // a key once pressed is held at least this many passes

// A small generator of its own (xorshift32): the same seed, the same play.
// The seed is scrambled first: xorshift32's first draws from nearby seeds
// (1, 2, 3..., or successive seconds) are alike, which made every player's
// first aim err the same way.
class Chance {
 public:
  explicit Chance(std::uint32_t seed);
  std::uint32_t next();
  float uniform();  // [0, 1)
  // Roughly normal, mean 0, spread 1, never beyond +-3.47 (four uniforms).
  float normal();

 private:
  std::uint32_t state_;
};

class Player {
 public:
  Player(Side side, std::uint32_t seed);

  // One pass: what the last picture showed, at tick `now_ms`. Answers -1
  // (hold up), 0 (hold nothing) or +1 (hold down).
  int decide(const game::ShownPlaces& shown, Uint32 now_ms);

  // The bat-centre row it last aimed for (pixels), and the path the ball
  // still had to travel when it judged it; -1 before its first judgment.
  int aim() const { return aim_; }
  int aim_distance() const { return aim_distance_; }

 private:
  // One picture of the ball: where its top-left corner was drawn, and when
  // that picture was first seen.
  struct Sighting {
    int x, y;
    Uint32 ms;
  };
  static constexpr int kSightings = 16;  // a power of two

  void record(const SDL_Rect& ball, Uint32 now_ms);
  const Sighting& sighting(int back) const;  // 0: the latest
  enum class Judged {
    kNotYet,  // the pictures taken in do not yet show how the ball moves
    kSet,     // the ball is too close to change its stroke, or past
    kAimed,   // aim_ and aim_distance_ are new
  };
  // Looks at the ball as seen a reaction time ago.
  Judged judge(const SDL_Rect& bat, const SDL_Rect& ball, Uint32 now_ms);

  Side side_;
  Chance chance_;
  Sighting seen_[kSightings];
  int count_ = 0;  // sightings recorded, up to kSightings
  int newest_ = -1;
  int held_ = 0;         // -1, 0, +1
  int hold_passes_ = 0;  // passes the held key has still to be held
  Uint32 next_look_ms_ = 0;
  bool looked_ = false;  // next_look_ms_ is set
  int aim_ = -1;
  int aim_distance_ = -1;
  float doubt_ = 0.0f;  // pixels its last aim may be off by
};

}  // namespace computer
