/*
 * Packs a picture's state into a fixed message and reads it back. encode and decode walk the
 * sprites in the same order, so slot and shown bit agree on both sides. encode writes what it is
 * given without checking ranges; decode fills a local copy and hands it over only once the checks
 * have passed. game_number_from parses the game's number on its own.
 */
#include "PictureState.h"

namespace game {

namespace {

// The shown bits of the ball, the right bat and the left bat, in message order.
constexpr std::uint16_t kShownBits[3] = {1, 2, 4};
constexpr std::uint16_t kAllShown = 1 | 2 | 4;
constexpr std::size_t kSpritesAt = 20;  // offset of the first sprite
constexpr std::size_t kSpriteBytes = 6;

// Shifts instead of a memory copy keep the layout the same whatever the machine's byte order:
// 0x1234 is stored as 0x34, 0x12.
void put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
  put16(at, static_cast<std::uint16_t>(v));
  put16(at + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint16_t get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t get32(const std::uint8_t* at) {
  return get16(at) | static_cast<std::uint32_t>(get16(at + 2)) << 16;
}

}  // namespace

void encode(const PictureState& state, std::uint8_t* out) {
  const SpritePicture* sprites[3] = {&state.ball, &state.right_bat, &state.left_bat};
  std::uint16_t shown = 0;
  for (int i = 0; i < 3; ++i) {
    const SpritePicture& s = *sprites[i];
    if (s.shown) shown |= kShownBits[i];
    // Sprite i starts at 20 + 6 * i, so the left bat starts at 32 and its frame fills bytes 36 and
    // 37, the last of the 38.
    std::uint8_t* at = out + kSpritesAt + static_cast<std::size_t>(i) * kSpriteBytes;
    put16(at, s.x);
    put16(at + 2, s.y);
    put16(at + 4, s.frame);
  }
  put16(out, kPictureVersion);
  put16(out + 2, shown);
  put32(out + 4, state.game);
  put32(out + 8, state.number);
  put32(out + 12, state.left_score);
  put32(out + 16, state.right_score);
}

bool decode(const std::uint8_t* bytes, std::size_t length, PictureState* state) {
  if (length != kPictureBytes || get16(bytes) != kPictureVersion) return false;
  const std::uint16_t shown = get16(bytes + 2);
  if (shown & ~kAllShown) return false;
  PictureState read;
  read.game = get32(bytes + 4);
  read.number = get32(bytes + 8);
  read.left_score = get32(bytes + 12);
  read.right_score = get32(bytes + 16);
  // A default PictureState has number 0, so it can be encoded but is refused here.
  if (read.game == 0 || read.number == 0 || read.left_score > kMaxScore || read.right_score > kMaxScore)
    return false;
  SpritePicture* sprites[3] = {&read.ball, &read.right_bat, &read.left_bat};
  for (int i = 0; i < 3; ++i) {
    SpritePicture& s = *sprites[i];
    const std::uint8_t* at = bytes + kSpritesAt + static_cast<std::size_t>(i) * kSpriteBytes;
    s.shown = (shown & kShownBits[i]) != 0;
    s.x = get16(at);
    s.y = get16(at + 2);
    s.frame = get16(at + 4);
    if (s.x > kMaxPlace || s.y > kMaxPlace || s.frame >= kSpriteFrames) return false;
    if (!s.shown && (s.x != 0 || s.y != 0)) return false;
  }
  *state = read;
  return true;
}

bool game_number_from(const char* value, std::uint32_t* game) {
  *game = 1;
  if (!value || !*value) return true;
  std::uint64_t n = 0;
  for (const char* c = value; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(*c - '0');
    // Checked after each digit, so n is at most 4294967295 before the next one and the 64-bit
    // product cannot overflow; 4294967296 is refused at its last digit.
    if (n > 0xFFFFFFFFu) return false;
  }
  if (n == 0) return false;
  *game = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace game
