// The state of one picture the game shows: its number and everything it is
// drawn from (the two scores, and where each sprite is drawn, with which
// frame, or that it is not), and the fixed message it travels as from an
// online game's host to its guest, which draws it again (Game's show mode).
// No SDL: the layout is little-endian bytes at fixed offsets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace game {

constexpr std::uint16_t kPictureVersion = 1;
// The message's length in bytes:
//   0  u16 version (kPictureVersion)
//   2  u16 shown sprites: bit 0 the ball, 1 the right bat, 2 the left bat; other bits 0
//   4  u32 game number, from 1
//   8  u32 picture number, from 1
//  12  u32 left score      16  u32 right score   (each at most kMaxScore)
//  20  the ball, 26 the right bat, 32 the left bat: u16 x, u16 y, u16 frame
constexpr std::size_t kPictureBytes = 38;

// The ranges a picture's fields keep to (decode() refuses the rest).
constexpr std::uint32_t kMaxScore = 0x7FFFFFFF;  // what the game's int score holds
// A sprite's drawn corner: what a screen rectangle's coordinate holds,
// screen pixels from 0.
constexpr std::uint16_t kMaxPlace = 32767;
// Each sprite's sheet is cut into this many frames (Game::start).
constexpr unsigned int kSpriteFrames = 1;

// One sprite as a picture shows it.
struct SpritePicture {
  bool shown = false;       // drawn at all
  std::uint16_t x = 0;      // top-left corner where it is drawn, screen pixels;
  std::uint16_t y = 0;      // both 0 when not shown
  std::uint16_t frame = 0;  // below kSpriteFrames
  bool operator==(const SpritePicture& o) const {
    return shown == o.shown && x == o.x && y == o.y && frame == o.frame;
  }
};

struct PictureState {
  std::uint32_t game = 1;    // the game number within a room of online play, from 1
  std::uint32_t number = 0;  // N: 1 for a game's first picture, +1 a picture; 0 before any
  std::uint32_t left_score = 0, right_score = 0;
  SpritePicture ball, right_bat, left_bat;  // in drawing order
  bool operator==(const PictureState& o) const {
    return game == o.game && number == o.number && left_score == o.left_score &&
           right_score == o.right_score && ball == o.ball && right_bat == o.right_bat &&
           left_bat == o.left_bat;
  }
};

// Writes `state` as kPictureBytes bytes at `out`.
void encode(const PictureState& state, std::uint8_t* out);

// Reads `length` bytes at `bytes` into *state. False, and *state left as it
// was, unless they are kPictureBytes bytes of version kPictureVersion whose
// fields keep to their ranges: game and number from 1, scores to
// kMaxScore, shown bits 0 to 2 alone, places to kMaxPlace and 0 for a sprite
// not shown, frames below kSpriteFrames.
bool decode(const std::uint8_t* bytes, std::size_t length, PictureState* state);

// Whether `a` comes after `b`: a later game, or a later picture of the same game.
inline bool is_newer(const PictureState& a, const PictureState& b) {
  return a.game != b.game ? a.game > b.game : a.number > b.number;
}

// The environment variable a host's page sets to the game's number in its
// room (decimal, 1 to 4294967295); unset or empty, 1.
constexpr const char* kGameNumberVariable = "VOLAMO_GAME";
// Its value (null when unset) into *game; false, and *game 1, for anything
// but such a number (signs, spaces, 0, too large).
bool game_number_from(const char* value, std::uint32_t* game);

}  // namespace game
