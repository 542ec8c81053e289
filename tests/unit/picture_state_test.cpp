// A picture's state as the message an online game's host sends its guest:
// the fixed little-endian layout, and the reader's checks of everything a
// peer may send.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PictureState.h"

namespace {

using game::kPictureBytes;
using game::PictureState;
using Bytes = std::vector<std::uint8_t>;

// A state with every field set to something of its own.
PictureState sample() {
  PictureState s;
  // Four different bytes, so a swapped order shows up in the message: 0x01020304 must come out as
  // 04 03 02 01.
  s.game = 0x01020304;
  // The top bit is set, which a picture number may have and a score may not: the decoder refuses a
  // score of 0x80000000.
  s.number = 0xA1B2C3D4;
  s.left_score = 7;
  s.right_score = 0x7FFFFFFF;
  s.ball = {true, 0x0105, 0x00F0, 0};
  // 280 is 0x0118, so x is written as the bytes 24, 1. 0x7FFF is the largest coordinate the
  // decoder takes.
  s.right_bat = {true, 280, 0x7FFF, 0};
  // A sprite not shown has to keep x and y at 0, or the decoder refuses the message.
  s.left_bat = {false, 0, 0, 0};
  return s;
}

// encode() gets a bare pointer and no size, so the buffer has its full length, 38 bytes, before
// the call.
Bytes encoded(const PictureState& s) {
  Bytes b(kPictureBytes);
  game::encode(s, b.data());
  return b;
}

// Overwrites two bytes in place, low byte first: 40000 (0x9C40) becomes 40 9C. Nothing checks the
// range, so `at + 1` must lie inside the message.
void put16(Bytes& b, size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first, so 0x80000000 at 12 leaves 00 00 00 80 in bytes 12 to 15.
void put32(Bytes& b, size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

// The layout the page reads the game and picture numbers from, byte by byte.
TEST(PictureState, EncodesItsFixedLittleEndianLayout) {
  // The fields start at bytes 0, 2, 4, 8, 12, 16, 20, 26 and 32. The decoder table below patches
  // messages at these offsets by number, so a change of layout has to be made there too.
  const Bytes expected = {
      1, 0,                    // version
      3, 0,                    // shown: the ball and the right bat
      0x04, 0x03, 0x02, 0x01,  // game
      0xD4, 0xC3, 0xB2, 0xA1,  // picture number
      7, 0, 0, 0,              // left score
      0xFF, 0xFF, 0xFF, 0x7F,  // right score
      0x05, 0x01, 0xF0, 0x00, 0, 0,  // ball x, y, frame
      24, 1, 0xFF, 0x7F, 0, 0,       // right bat
      0, 0, 0, 0, 0, 0,              // left bat, not shown
  };
  ASSERT_EQ(expected.size(), kPictureBytes);
  EXPECT_EQ(encoded(sample()), expected);
  PictureState back;
  // Decodes the bytes written out by hand, not encode()'s output, so a mistake made alike in both
  // directions cannot cancel itself out.
  ASSERT_TRUE(game::decode(expected.data(), expected.size(), &back));
  EXPECT_EQ(back, sample());
}

// Every check of the reader, each on a good message changed in one way; a
// refused message leaves the state it was to fill as it was.
TEST(PictureState, DecoderChecksTable) {
  // Each call encodes a fresh sample, so one row's change never carries over into another.
  const auto with = [](auto change) {
    Bytes b = encoded(sample());
    change(b);
    return b;
  };
  const struct {
    const char* name;
    Bytes bytes;
    bool good;
  } cases[] = {
      {"a good one", encoded(sample()), true},
      {"all sprites shown at their limits", with([](Bytes& b) {
         put16(b, 2, 7);
         put16(b, 32, 0x7FFF);
         put16(b, 34, 0x7FFF);
       }), true},
      {"scores at 0 and game 1, picture 1", with([](Bytes& b) {
         put32(b, 4, 1);
         put32(b, 8, 1);
         put32(b, 12, 0);
         put32(b, 16, 0);
       }), true},
      {"empty", Bytes{}, false},
      {"one byte short", with([](Bytes& b) { b.pop_back(); }), false},
      {"one byte too many", with([](Bytes& b) { b.push_back(0); }), false},
      {"twice as long", with([](Bytes& b) { b.insert(b.end(), b.begin(), b.end()); }), false},
      {"version 0", with([](Bytes& b) { put16(b, 0, 0); }), false},
      {"version 2", with([](Bytes& b) { put16(b, 0, 2); }), false},
      {"version 256 (byte order)", with([](Bytes& b) { put16(b, 0, 256); }), false},
      {"an unknown shown bit", with([](Bytes& b) { put16(b, 2, 8 | 3); }), false},
      {"the top shown bit", with([](Bytes& b) { put16(b, 2, 0x8000 | 3); }), false},
      {"game 0", with([](Bytes& b) { put32(b, 4, 0); }), false},
      {"picture 0", with([](Bytes& b) { put32(b, 8, 0); }), false},
      {"left score past an int", with([](Bytes& b) { put32(b, 12, 0x80000000u); }), false},
      {"right score past an int", with([](Bytes& b) { put32(b, 16, 0xFFFFFFFFu); }), false},
      {"ball x past a rectangle's", with([](Bytes& b) { put16(b, 20, 0x8000); }), false},
      {"ball y past a rectangle's", with([](Bytes& b) { put16(b, 22, 0xFFFF); }), false},
      {"ball frame 1 of 1", with([](Bytes& b) { put16(b, 24, 1); }), false},
      {"right bat x past", with([](Bytes& b) { put16(b, 26, 0x8000); }), false},
      {"right bat y past", with([](Bytes& b) { put16(b, 28, 0x8000); }), false},
      {"right bat frame", with([](Bytes& b) { put16(b, 30, 0xFFFF); }), false},
      {"left bat x past (shown)", with([](Bytes& b) {
         // Shown bits 7 add the left bat (4) to the sample's 3. Without this the message would be
         // refused for placing a hidden sprite, and the limit on x would go untested.
         put16(b, 2, 7);
         put16(b, 32, 0x8000);
       }), false},
      {"left bat y past (shown)", with([](Bytes& b) {
         put16(b, 2, 7);
         put16(b, 34, 40000);
       }), false},
      {"left bat frame", with([](Bytes& b) { put16(b, 36, 1); }), false},
      {"a place for a sprite not shown", with([](Bytes& b) { put16(b, 32, 40); }), false},
      {"a row for a sprite not shown", with([](Bytes& b) { put16(b, 34, 1); }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureState untouched;
    // A mark no row's message carries: a decoder that stored fields before finishing its checks
    // would overwrite the 99.
    untouched.number = 99;
    PictureState state = untouched;
    // The empty row may pass a null pointer with size 0, so the length has to be checked before
    // any byte is read.
    EXPECT_EQ(game::decode(c.bytes.data(), c.bytes.size(), &state), c.good);
    if (c.good) {
      EXPECT_EQ(encoded(state), c.bytes) << "read back as it was written";
    } else {
      EXPECT_EQ(state, untouched) << "a refused message changed the state";
    }
  }
}

// Newer: a later game whatever the numbers, else a later picture.
TEST(PictureState, NewerIsALaterGameThenALaterPicture) {
  const auto at = [](std::uint32_t game, std::uint32_t number) {
    PictureState s;
    s.game = game;
    s.number = number;
    return s;
  };
  const struct {
    PictureState a, b;
    bool newer;
  } cases[] = {
      {at(1, 2), at(1, 1), true},           {at(1, 1), at(1, 2), false},
      {at(1, 5), at(1, 5), false},          {at(2, 1), at(1, 900), true},
      {at(1, 900), at(2, 1), false},        {at(1, 0xFFFFFFFF), at(1, 0xFFFFFFFE), true},
      {at(0xFFFFFFFF, 1), at(1, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.game << "/" << c.a.number << " vs " << c.b.game << "/" << c.b.number);
    // Numbers compare as plain unsigned values with no wrapping: game 0xFFFFFFFF is newer than
    // game 1, though their difference read as signed would be negative. Equal pairs are not newer,
    // so a repeated picture does not count.
    EXPECT_EQ(game::is_newer(c.a, c.b), c.newer);
  }
}

// Unset or empty means game 1 and is no error. Otherwise the whole text must be digits giving 1 to
// 4294967295; leading zeros are fine, but signs, spaces and trailing letters are not.
TEST(PictureState, GameNumberFromTheEnvironmentTable) {
  const struct {
    const char* value;
    bool good;
    std::uint32_t game;
  } cases[] = {
      {nullptr, true, 1},  {"", true, 1},          {"1", true, 1},         {"42", true, 42},
      {"007", true, 7},    {"4294967295", true, 0xFFFFFFFF},                {"4294967296", false, 1},
      {"0", false, 1},     {"-3", false, 1},       {"+3", false, 1},       {" 3", false, 1},
      {"3 ", false, 1},    {"3x", false, 1},       {"99999999999999999999999", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // No row expects 77, so the function must write a number even when it refuses the text: it
    // then gives 1, unlike decode(), which leaves its output alone.
    std::uint32_t game = 77;
    EXPECT_EQ(game::game_number_from(c.value, &game), c.good);
    EXPECT_EQ(game, c.game);
  }
}
