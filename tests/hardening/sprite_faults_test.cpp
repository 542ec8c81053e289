// Sprites when surfaces cannot be made, when frames are cut again, after a
// video mode or palette change, and at the edges of what a blit can hold.
//
// Everything is seen from SDL's side (SurfaceWatch): the surfaces the
// engine holds, the frame surface each draw blits (its format, key and
// every pixel value), surface makers that fail as when memory runs out, and
// any freed or null surface handed back to SDL. Each sprite is compared
// with a reference that does not share its path: a sprite made fresh from
// the file in the current mode, or SDL's own conversion of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "CutReference.h"
#include "DepthTest.h"
#include "Display.h"
#include "ReferenceCollision.h"
#include "SurfaceWatch.h"
#include "TestClock.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace {

namespace watch = surface_watch;

using Surface = zk::SurfacePtr;

// --- Frames as SDL holds them ------------------------------------------------

// A surface's size, pixel format, keying and every pixel value.
struct Frame {
  int w = 0, h = 0;
  int bits = 0;
  Uint32 masks[4] = {};
  std::vector<Uint32> palette;  // r | g << 8 | b << 16 of each entry
  bool keyed = false;
  Uint32 key = 0;
  bool blends = false;  // SDL_SRCALPHA
  std::vector<Uint32> pixels;
};

Frame frame_of(SDL_Surface* s) {
  Frame f;
  const SDL_PixelFormat* p = s->format;
  f.w = s->w;
  f.h = s->h;
  f.bits = p->BitsPerPixel;
  f.masks[0] = p->Rmask;
  f.masks[1] = p->Gmask;
  f.masks[2] = p->Bmask;
  f.masks[3] = p->Amask;
  if (p->palette)
    for (int i = 0; i < p->palette->ncolors; ++i) {
      const SDL_Color& c = p->palette->colors[i];
      f.palette.push_back(Uint32(c.r) | Uint32(c.g) << 8 | Uint32(c.b) << 16);
    }
  f.keyed = (s->flags & SDL_SRCCOLORKEY) != 0;
  f.key = f.keyed ? p->colorkey : 0;
  f.blends = (s->flags & SDL_SRCALPHA) != 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) f.pixels.push_back(read_pixel(s, x, y));
  return f;
}

// Equal, or the first difference.
::testing::AssertionResult same(const Frame& got, const Frame& want) {
  auto fail = [] { return ::testing::AssertionFailure(); };
  if (got.w != want.w || got.h != want.h)
    return fail() << "size " << got.w << "x" << got.h << " instead of " << want.w << "x" << want.h;
  if (got.bits != want.bits) return fail() << got.bits << " bpp instead of " << want.bits;
  if (!std::equal(got.masks, got.masks + 4, want.masks)) return fail() << "channel masks differ";
  if (got.palette != want.palette) return fail() << "palettes differ";
  if (got.keyed != want.keyed) return fail() << (got.keyed ? "keyed" : "unkeyed") << " instead";
  if (got.key != want.key)
    return fail() << "key " << std::hex << got.key << " instead of " << want.key;
  if (got.blends != want.blends) return fail() << "per-surface alpha differs";
  for (size_t i = 0; i < got.pixels.size(); ++i)
    if (got.pixels[i] != want.pixels[i])
      return fail() << "pixel " << i % got.w << "," << i / got.w << ": " << std::hex
                    << got.pixels[i] << " instead of " << want.pixels[i];
  return ::testing::AssertionSuccess();
}

// What one draw of a sprite's shown frame at the screen's corner does: the
// frame surface it blits (none when it blits nothing) and the pixels it
// leaves on a backdrop, over the frame's size. The position is restored.
struct Look {
  std::optional<Frame> frame;
  std::vector<Uint32> screen;
};

Uint32 backdrop() { return SDL_MapRGB(SDL_GetVideoSurface()->format, 10, 200, 30); }

Look look(ZKSprite& s) {
  SDL_Surface* screen = SDL_GetVideoSurface();
  const float x = s.world_x, y = s.world_y;
  fill(screen, backdrop());
  s.set_world_position(0, 0);
  s.map_world_to_screen();
  watch::clear_blits();
  s.draw();
  Look l;
  for (const watch::Blit& b : watch::blits())
    if (b.target == screen && b.source && b.passed && !l.frame) l.frame = frame_of(b.source);
  for (int py = 0; py < std::max(s.get_height(), 1); ++py)
    for (int px = 0; px < std::max(s.get_width(), 1); ++px)
      l.screen.push_back(read_pixel(screen, px, py));
  s.world_x = x;
  s.world_y = y;
  s.map_world_to_screen();
  return l;
}

bool drew_nothing(const Look& l) {
  return std::all_of(l.screen.begin(), l.screen.end(), [](Uint32 v) { return v == backdrop(); });
}

std::string misuses() {
  std::string out;
  for (const std::string& m : watch::misuses()) out += m + "; ";
  return out;
}

// --- Fixtures ------------------------------------------------------------------

// 2 x 2 cells of 5 x 4: each cell a colour of its own, with black, magenta
// and nearly black pixels scattered over it, so that both keys show and a
// lossy conversion changes values.
constexpr int kCellW = 5, kCellH = 4;
Rgb sheet_colour(int x, int y) {
  if ((x + y) % 5 == 0) return {0, 0, 0};
  if ((x * y) % 7 == 3) return {255, 0, 255};
  if (x == 3 && y == 2) return {1, 0, 1};
  const int k = (y / kCellH) * 2 + x / kCellW;
  return {Uint8(40 + 50 * k), Uint8(220 - 40 * k), Uint8(63 + 19 * (x % kCellW))};
}
std::string sheet_file() { return write_bmp("faults.bmp", 2 * kCellW, 2 * kCellH, sheet_colour); }
// The same picture in a file of its own, for a reference sprite that shares
// nothing with the sprite under test.
std::string reference_file() {
  return write_bmp("faults-reference.bmp", 2 * kCellW, 2 * kCellH, sheet_colour);
}
// Local pixel (1, 0) of every cell is opaque under either key.
constexpr int kOpaqueX = 1, kOpaqueY = 0;

std::string dot_file() {
  return write_bmp("dot.bmp", 1, 1, [](int, int) { return Rgb{255, 255, 255}; });
}

struct Key {
  const char* name;
  bool keyed;
  Rgb rgb;
  void apply(ZKSprite& s) const {
    if (keyed) s.set_transparent_colour(rgb.r, rgb.g, rgb.b);
  }
};
const Key kKeys[] = {{"unkeyed", false, {}}, {"black", true, {0, 0, 0}},
                     {"magenta", true, {255, 0, 255}}};

// Draws every frame once, so that each is cut, and shows `shown` again.
void draw_all(ZKSprite& s, unsigned int shown) {
  for (unsigned int k = 0; k < s.get_frame_count(); ++k) {
    s.set_currentFrame(k);
    s.draw();
  }
  s.set_currentFrame(shown);
}

// Whether a 1 x 1 opaque dot at each pixel of the frame meets the sprite,
// asked both ways round and of both pixel tests.
std::vector<int> meetings(ZKSprite& s, ZKSprite& dot) {
  std::vector<int> out;
  const float x = s.world_x, y = s.world_y;
  s.set_world_position(0, 0);
  for (int py = 0; py < s.get_height(); ++py)
    for (int px = 0; px < s.get_width(); ++px) {
      dot.set_world_position(px, py);
      out.push_back(s.pp_collision(&dot) | dot.pp_collision(&s) << 1 |
                    s.pp_slow_collision(&dot) << 2 | dot.pp_slow_collision(&s) << 3);
    }
  s.world_x = x;
  s.world_y = y;
  return out;
}

// Both sprites have the same frames, key and collisions, frame by frame.
void expect_same_sprite(ZKSprite& got, ZKSprite& want, ZKSprite& dot) {
  ASSERT_EQ(got.get_frame_count(), want.get_frame_count());
  ASSERT_EQ(got.get_width(), want.get_width());
  ASSERT_EQ(got.get_height(), want.get_height());
  EXPECT_EQ(got.get_colour_key(), want.get_colour_key());
  const unsigned int shown = got.get_currentFrame();
  for (unsigned int k = 0; k < got.get_frame_count(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    got.set_currentFrame(k);
    want.set_currentFrame(k);
    const Look g = look(got), w = look(want);
    ASSERT_TRUE(w.frame) << "the reference drew nothing";
    ASSERT_TRUE(g.frame) << "drew nothing";
    EXPECT_TRUE(same(*g.frame, *w.frame));
    EXPECT_EQ(g.screen, w.screen) << "drawn otherwise";
    EXPECT_EQ(meetings(got, dot), meetings(want, dot)) << "collides otherwise";
  }
  got.set_currentFrame(shown);
  want.set_currentFrame(shown);
}

class Watched : public ::testing::Test {
 protected:
  void SetUp() override {
    test_clock::set(1000);
    watch::disarm();
    watch::clear_misuses();
  }
  void TearDown() override {
    watch::disarm();
    EXPECT_TRUE(watch::misuses().empty()) << misuses();
  }
};

class SpriteFaults : public Watched, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Depths, SpriteFaults, ::testing::ValuesIn(kDepths), depth_name);

// From one depth to another.
class SpriteModeChange : public Watched,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {};
std::vector<std::tuple<int, int>> depth_pairs() {
  std::vector<std::tuple<int, int>> out;
  for (int from : kDepths)
    for (int to : kDepths)
      if (from != to) out.emplace_back(from, to);
  return out;
}
INSTANTIATE_TEST_SUITE_P(Depths, SpriteModeChange, ::testing::ValuesIn(depth_pairs()),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::to_string(std::get<0>(info.param)) + "to" +
                                  std::to_string(std::get<1>(info.param)) + "bpp";
                         });

void set_mode(int bpp) { ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp, 0)) << SDL_GetError(); }

// --- A video mode change ---------------------------------------------------------

// A sprite made in one mode and cut again in another has the frames, key
// and collisions of a sprite made fresh from the file in the new mode, keyed
// with the same colour: whether it was drawn before the change or not, keyed
// before the change or anew after the re-cut. Every pair of depths, among
// them sdl12-compat's 16 to 32 bpp, where black must stay the key.
TEST_P(SpriteModeChange, ReCutFramesAreThoseOfASpriteMadeInTheNewMode) {
  const auto [from, to] = GetParam();
  Display display(from);
  const std::string path = sheet_file(), dot_path = dot_file();
  for (const Key& key : kKeys)
    for (const bool drawn : {true, false})
      for (const bool keyed_after : {false, true}) {
        if (keyed_after && !key.keyed) continue;
        SCOPED_TRACE(std::string(key.name) + (drawn ? ", drawn before" : ", never drawn before") +
                     (keyed_after ? ", keyed anew after the re-cut" : ""));
        set_mode(from);
        ZKSprite sprite(path.c_str(), 2, 2);
        key.apply(sprite);
        sprite.set_currentFrame(2);
        if (drawn) draw_all(sprite, 2);
        set_mode(to);
        sprite.create_frames(2, 2);
        if (keyed_after) key.apply(sprite);
        ZKSprite fresh(path.c_str(), 2, 2);
        key.apply(fresh);
        ZKSprite dot(dot_path.c_str(), 1);
        dot.set_transparent_colour(0, 0, 0);
        EXPECT_EQ(sprite.get_currentFrame(), 2u);
        expect_same_sprite(sprite, fresh, dot);
      }
}

// Keying frames anew after a mode change keeps each frame's own pixels and
// format, and gives them the new key in the new format: for a grid of
// several cells and for a single cell.
TEST_P(SpriteModeChange, ReKeyingKeepsEachFramesOwnPixels) {
  const auto [from, to] = GetParam();
  Display display(from);
  const std::string path = sheet_file();
  const struct {
    unsigned int columns, rows;
  } grids[] = {{1, 1}, {2, 1}, {2, 2}};
  for (const auto& grid : grids)
    for (const Key& before : kKeys) {
      SCOPED_TRACE(std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + ", " +
                   before.name + " before the change");
      set_mode(from);
      ZKSprite sprite(path.c_str(), grid.columns, grid.rows);
      before.apply(sprite);
      draw_all(sprite, 0);
      set_mode(to);
      sprite.create_frames(grid.columns, grid.rows);
      std::vector<Frame> cut;
      for (unsigned int k = 0; k < sprite.get_frame_count(); ++k) {
        sprite.set_currentFrame(k);
        const Look l = look(sprite);
        ASSERT_TRUE(l.frame) << "frame " << k;
        cut.push_back(*l.frame);
      }
      for (const Key& after : {kKeys[2], kKeys[1], kKeys[2]}) {
        SCOPED_TRACE(std::string("keyed ") + after.name);
        after.apply(sprite);
        const Uint32 want_key =
            SDL_MapRGB(SDL_GetVideoSurface()->format, after.rgb.r, after.rgb.g, after.rgb.b);
        EXPECT_EQ(sprite.get_colour_key(), want_key);
        for (unsigned int k = 0; k < sprite.get_frame_count(); ++k) {
          sprite.set_currentFrame(k);
          const Look l = look(sprite);
          ASSERT_TRUE(l.frame) << "frame " << k;
          Frame want = cut[k];
          want.keyed = true;
          want.key = want_key;
          EXPECT_TRUE(same(*l.frame, want)) << "frame " << k;
        }
      }
    }
}

// --- Surface makers that fail ------------------------------------------------

// One look at a sprite's shown frame and whether a dot on its opaque pixel
// meets it: bits 0-3 the pixel tests (fast and slow, both ways round),
// bits 4-6 the box tests (both ways round, and the reduced boxes).
struct Seen {
  Look look;
  int meets = 0;
};
constexpr int kPixelTests = 0x0F;

Seen see(ZKSprite& s, ZKSprite& dot) {
  Seen v;
  v.look = look(s);
  const float x = s.world_x, y = s.world_y;
  s.set_world_position(0, 0);
  dot.set_world_position(kOpaqueX, kOpaqueY);
  v.meets = s.pp_collision(&dot) | dot.pp_collision(&s) << 1 | s.pp_slow_collision(&dot) << 2 |
            dot.pp_slow_collision(&s) << 3 | s.bb_collision(&dot) << 4 |
            dot.bb_collision(&s) << 5 | s.bb_80_collision(&dot) << 6;
  (void)s.get_pixel_32(kOpaqueX, kOpaqueY);  // reads, or answers the key, safely
  s.world_x = x;
  s.world_y = y;
  return v;
}

// Every frame of a sprite seen in turn; the shown frame is restored.
std::vector<Seen> see_all(ZKSprite& s, ZKSprite& dot) {
  std::vector<Seen> out;
  const unsigned int shown = s.get_currentFrame();
  for (unsigned int k = 0; k < s.get_frame_count(); ++k) {
    s.set_currentFrame(k);
    out.push_back(see(s, dot));
  }
  s.set_currentFrame(shown);
  return out;
}

// Under makers that fail for good, a frame is either whole (drawn and met
// as the reference frame) or absent: drawn not at all and met by no test.
// Under a single failure a later attempt may succeed where an earlier one
// failed, so each answer alone is whole or absent: drawn whole or not at
// all, met by the pixel tests as the reference is or not at all.
void expect_whole_or_absent(const std::vector<Seen>& got, const std::vector<Seen>& want,
                            bool for_good) {
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    ASSERT_LT(k, want.size());
    const Seen &g = got[k], &w = want[k];
    const bool whole = g.look.screen == w.look.screen;
    const bool absent = drew_nothing(g.look);
    EXPECT_TRUE(whole || absent) << "drew a frame that is neither its own nor nothing";
    if (for_good) {
      if (absent) EXPECT_EQ(g.meets, 0) << "a frame that could not be made collides";
      else EXPECT_EQ(g.meets, w.meets);
    } else {
      const int pixel_tests = g.meets & kPixelTests;
      EXPECT_TRUE(pixel_tests == 0 || pixel_tests == (w.meets & kPixelTests))
          << std::hex << g.meets << " instead of " << w.meets;
    }
  }
}

// Surface makers failing at the n-th call and after it, or at the n-th call
// alone, for every n up to the first call the sprite no longer makes: the
// sprite made, keyed, drawn and tested then draws nothing and meets nothing
// where a frame could not be made, draws and meets the rest as they are,
// hands SDL no freed or null surface, and is whole again after a re-cut.
TEST_P(SpriteFaults, FramesThatCannotBeMadeDrawNothingAndMeetNothing) {
  Display display(GetParam());
  const std::string path = sheet_file(), dot_path = dot_file();
  ZKSprite dot(dot_path.c_str(), 1);
  dot.set_transparent_colour(0, 0, 0);
  ZKSprite reference(reference_file().c_str(), 2, 2);
  reference.set_transparent_colour(0, 0, 0);
  const std::vector<Seen> want = see_all(reference, dot);
  ASSERT_EQ(want.size(), 4u);
  for (const bool for_good : {true, false}) {
    unsigned int n = 1;
    for (bool fired = true; fired; ++n) {
      SCOPED_TRACE("makers fail at call " + std::to_string(n) + (for_good ? " and after" : ""));
      watch::arm(n, for_good);
      ZKSprite sprite(path.c_str(), 2, 2);
      sprite.set_transparent_colour(0, 0, 0);
      std::vector<Seen> got = see_all(sprite, dot);
      for (int i = 0; i < 5; ++i) sprite.animate();
      sprite.update_everything();
      fired = watch::maker_calls() >= n;
      watch::disarm();
      if (sprite.is_loaded()) {
        ASSERT_EQ(got.size(), 4u);
        expect_whole_or_absent(got, want, for_good);
        sprite.create_frames(2, 2);
        got = see_all(sprite, dot);
        for (size_t k = 0; k < got.size(); ++k)
          EXPECT_EQ(got[k].look.screen, want[k].look.screen) << "re-cut frame " << k;
      } else {
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(drew_nothing(look(sprite)));
      }
      ASSERT_TRUE(watch::misuses().empty()) << misuses();
      ASSERT_LT(n, 500u) << "the makers never stop being called";
    }
    EXPECT_GT(n, 2u) << "no maker was ever called: the faults were never injected";
  }
}

// A re-cut whose surfaces cannot be made (into the same grid, into one cell,
// or into the new format after a mode change, the makers failing at each
// call in turn, for good or once) leaves nothing that points at the frames it
// released: the next draws and tests hand SDL no freed surface, each frame
// draws and meets whole or not at all, and a re-cut without faults mends it.
TEST_P(SpriteFaults, AFailedReCutLeavesNoReleasedFrameBehind) {
  Display display(GetParam());
  const std::string path = sheet_file(), dot_path = dot_file();
  const int other_depth = GetParam() == 32 ? 16 : 32;
  const struct Case {
    const char* name;
    unsigned int columns, rows;
    bool mode_change;
  } cases[] = {{"the same grid", 2, 2, false},
               {"one cell", 1, 1, false},
               {"a 2x1 grid after a mode change", 2, 1, true},
               {"the same grid after a mode change", 2, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sprite as the re-cut makes it when nothing fails, frame 3 drawn
    // before it.
    const auto prepare = [&](const std::string& file, std::unique_ptr<ZKSprite>* sprite,
                             std::unique_ptr<ZKSprite>* dot) {
      sprite->reset();
      dot->reset();
      set_mode(GetParam());
      *sprite = std::make_unique<ZKSprite>(file.c_str(), 2, 2);
      (*sprite)->set_transparent_colour(0, 0, 0);
      draw_all(**sprite, 3);
      (*sprite)->draw();  // frame 3 is the one in use
      if (c.mode_change) set_mode(other_depth);
      *dot = std::make_unique<ZKSprite>(dot_path.c_str(), 1);
      (*dot)->set_transparent_colour(0, 0, 0);
      (*dot)->draw();
    };
    std::unique_ptr<ZKSprite> sprite, dot;
    prepare(reference_file(), &sprite, &dot);
    sprite->create_frames(c.columns, c.rows);
    const std::vector<Seen> want = see_all(*sprite, *dot);
    ASSERT_EQ(want.size(), c.columns * c.rows);
    for (const bool for_good : {true, false}) {
      for (unsigned int n = 1;; ++n) {
        SCOPED_TRACE("makers fail at call " + std::to_string(n) + (for_good ? " and after" : ""));
        prepare(path, &sprite, &dot);
        watch::arm(n, for_good);
        sprite->create_frames(c.columns, c.rows);
        sprite->update_everything();
        std::vector<Seen> got = see_all(*sprite, *dot);
        for (int i = 0; i < 5; ++i) sprite->animate();
        const bool fired = watch::maker_calls() >= n;
        watch::disarm();
        expect_whole_or_absent(got, want, for_good);
        if (!sprite->is_loaded()) {
          EXPECT_TRUE(drew_nothing(look(*sprite)));
        }
        sprite->create_frames(c.columns, c.rows);
        got = see_all(*sprite, *dot);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k)
          EXPECT_EQ(got[k].look.screen, want[k].look.screen) << "mended frame " << k;
        ASSERT_TRUE(watch::misuses().empty()) << misuses();
        if (!fired) break;
        ASSERT_LT(n, 500u);
      }
    }
  }
}

// --- What the engine keeps alive ------------------------------------------------

// Re-cuts and key changes release the frames they replace: the number of
// live surfaces comes back to the same figure each time the sprite is in the
// same state, a cut into fewer frames holds fewer, and everything goes with
// the sprite. Also after a mode change.
TEST_P(SpriteFaults, AReCutReleasesTheFramesItReplaces) {
  Display display(GetParam());
  const std::string path = sheet_file();
  const size_t before = watch::live_surfaces();
  {
    ZKSprite sprite(path.c_str(), 2, 2);
    draw_all(sprite, 0);
    const auto live_after = [&sprite](auto change) {
      change(sprite);
      draw_all(sprite, 0);
      return watch::live_surfaces();
    };
    const size_t four = watch::live_surfaces();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const size_t one = live_after([](ZKSprite& s) { s.create_frames(1, 1); });
      EXPECT_LT(one, four) << "a cut into one frame holds as much as one into four";
      EXPECT_EQ(live_after([](ZKSprite& s) { s.create_frames(2, 2); }), four);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.create_frames(2, 2); }), four);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); }), four);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); }), four);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.create_frames(1, 1); }), one);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.create_frames(2, 2); }), four);
    }
    set_mode(GetParam() == 32 ? 16 : 32);
    const size_t moved = live_after([](ZKSprite& s) { s.create_frames(2, 2); });
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("after the mode change, round " + std::to_string(round));
      EXPECT_EQ(live_after([](ZKSprite& s) { s.create_frames(2, 2); }), moved);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); }), moved);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); }), moved);
      EXPECT_LT(live_after([](ZKSprite& s) { s.create_frames(1, 1); }), moved);
      EXPECT_EQ(live_after([](ZKSprite& s) { s.create_frames(2, 2); }), moved);
    }
  }
  EXPECT_EQ(watch::live_surfaces(), before) << "surfaces outlived their sprite";
}

// The frames of `path` as SDL converts the file to the display format,
// frame k of a 2 x 2 grid, row by row.
std::vector<Uint32> converted_cell(const std::string& path, unsigned int k) {
  Surface loaded(SDL_LoadBMP(path.c_str()));
  Surface sheet(loaded ? SDL_DisplayFormat(loaded.get()) : nullptr);
  std::vector<Uint32> out;
  if (!sheet) return out;
  const int x0 = int(k % 2) * kCellW, y0 = int(k / 2) * kCellH;
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x) out.push_back(read_pixel(sheet.get(), x0 + x, y0 + y));
  return out;
}

// Frames and sheets go with the last sprite that uses them, whatever was
// done to the sprites and in whatever order sprites of one file go; and a
// sprite of the same file made afterwards, of its old contents or rewritten
// in place, draws what the file holds then. Counted within this test alone,
// so that it holds in any order of tests.
TEST_P(SpriteFaults, FramesReleasedByTheirLastSpriteAreGone) {
  Display display(GetParam());
  const std::string dot_path = dot_file();
  using Step = void (*)(ZKSprite&, ZKSprite& dot);
  const struct Case {
    const char* name;
    std::vector<Step> steps;  // applied to each sprite in turn
  } cases[] = {
      {"made only", {}},
      {"drawn", {[](ZKSprite& s, ZKSprite&) { draw_all(s, 1); }}},
      {"keyed and drawn",
       {[](ZKSprite& s, ZKSprite&) { s.set_transparent_colour(0, 0, 0); },
        [](ZKSprite& s, ZKSprite&) { draw_all(s, 0); }}},
      {"keyed in turn",
       {[](ZKSprite& s, ZKSprite&) { s.set_transparent_colour(0, 0, 0); },
        [](ZKSprite& s, ZKSprite&) { draw_all(s, 0); },
        [](ZKSprite& s, ZKSprite&) { s.set_transparent_colour(255, 0, 255); },
        [](ZKSprite& s, ZKSprite&) { draw_all(s, 3); }}},
      {"re-cut",
       {[](ZKSprite& s, ZKSprite&) { draw_all(s, 0); },
        [](ZKSprite& s, ZKSprite&) { s.create_frames(1, 1); },
        [](ZKSprite& s, ZKSprite&) { draw_all(s, 0); },
        [](ZKSprite& s, ZKSprite&) { s.create_frames(2, 2); },
        [](ZKSprite& s, ZKSprite&) { draw_all(s, 2); }}},
      {"tested", {[](ZKSprite& s, ZKSprite& dot) { (void)see_all(s, dot); }}},
      {"re-cut after a mode change",
       {[](ZKSprite& s, ZKSprite&) { draw_all(s, 0); },
        [](ZKSprite&, ZKSprite&) {
          // Each sprite in turn: to 16 bpp, or from there to 32.
          set_mode(SDL_GetVideoSurface()->format->BitsPerPixel == 16 ? 32 : 16);
        },
        [](ZKSprite& s, ZKSprite&) { s.create_frames(2, 2); },
        [](ZKSprite& s, ZKSprite&) { draw_all(s, 1); }}},
  };
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
  for (const Case& c : cases)
    for (const std::vector<int>& order : orders) {
      SCOPED_TRACE(std::string(c.name) + ", released in the order " + std::to_string(order[0]) +
                   std::to_string(order[1]) + std::to_string(order[2]));
      set_mode(GetParam());
      const std::string path = sheet_file();
      const size_t before = watch::live_surfaces();
      {
        ZKSprite dot(dot_path.c_str(), 1);
        std::unique_ptr<ZKSprite> sprites[3];
        for (auto& s : sprites) {
          s = std::make_unique<ZKSprite>(path.c_str(), 2, 2);
          for (Step step : c.steps) step(*s, dot);
        }
        std::vector<Look> looks[3];
        for (int i = 0; i < 3; ++i)
          for (unsigned int k = 0; k < 4; ++k) {
            sprites[i]->set_currentFrame(k);
            looks[i].push_back(look(*sprites[i]));
          }
        for (int gone : order) {
          sprites[gone].reset();
          for (int i = 0; i < 3; ++i) {
            if (!sprites[i]) continue;
            for (unsigned int k = 0; k < 4; ++k) {
              sprites[i]->set_currentFrame(k);
              EXPECT_EQ(look(*sprites[i]).screen, looks[i][k].screen)
                  << "sprite " << i << " frame " << k << " after sprite " << gone << " went";
            }
          }
        }
      }
      EXPECT_EQ(watch::live_surfaces(), before) << "surfaces outlived the sprites";
      set_mode(GetParam());
      // The same file again, then rewritten in place (the same inode), and
      // a sprite of each.
      for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "the file rewritten" : "the same file");
        const std::string again =
            rewritten ? write_bmp("faults.bmp", 2 * kCellW, 2 * kCellH,
                                  [](int x, int y) {
                                    const Rgb c = sheet_colour(x, y);
                                    return Rgb{c.b, c.r, c.g};
                                  })
                      : path;
        ZKSprite sprite(again.c_str(), 2, 2);
        for (unsigned int k = 0; k < 4; ++k) {
          sprite.set_currentFrame(k);
          EXPECT_EQ(look(sprite).screen, converted_cell(again, k)) << "frame " << k;
        }
      }
      EXPECT_EQ(watch::live_surfaces(), before);
      ASSERT_TRUE(watch::misuses().empty()) << misuses();
    }
  // Frames released must leave nothing behind that keeps a later sprite of
  // the same sheet from finding the live frames of its state: a third sprite
  // in the state of a second adds no surface. (A released set left listed
  // would be found first, as gone, and each later sprite would cut frames of
  // its own.)
  {
    set_mode(GetParam());
    const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(sheet_file().c_str());
    ASSERT_TRUE(sheet);
    ZKSprite first(sheet, 2, 2);
    first.set_transparent_colour(0, 0, 0);
    draw_all(first, 0);
    first.set_transparent_colour(255, 0, 255);  // its black frames go
    draw_all(first, 0);
    ZKSprite second(sheet, 2, 2);
    second.set_transparent_colour(0, 0, 0);
    draw_all(second, 0);
    const size_t two = watch::live_surfaces();
    ZKSprite third(sheet, 2, 2);
    third.set_transparent_colour(0, 0, 0);
    draw_all(third, 0);
    EXPECT_EQ(watch::live_surfaces(), two) << "the third sprite does not share the second's frames";
  }
}

// --- What a blit rectangle can hold --------------------------------------------

// A 24-bit BMP w pixels wide and h rows tall, every row of its own colour,
// written by hand: SDL makes no surface of 65,536 rows or more to save.
std::string tall_file(int w, int h) {
  const std::string path =
      temp_dir() + "/tall-" + std::to_string(w) + "x" + std::to_string(h) + ".bmp";
  const int row = (w * 3 + 3) / 4 * 4;
  const Uint32 data = Uint32(row) * Uint32(h);
  std::string bmp;
  const auto put = [&bmp](Uint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(char(v >> (8 * i) & 0xFF));
  };
  bmp += "BM";
  put(54 + data, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(Uint32(w), 4);
  put(Uint32(h), 4);  // positive: rows stored bottom-up
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(data, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = h - 1; y >= 0; --y) {
    const Rgb c{Uint8(y % 251), Uint8(y / 251 % 256), Uint8(77 + y / 64251)};
    for (int x = 0; x < w; ++x) {
      bmp.push_back(char(c.b));
      bmp.push_back(char(c.g));
      bmp.push_back(char(c.r));
    }
    bmp.append(size_t(row - w * 3), '\0');
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(bmp.data(), 1, bmp.size(), out) != bmp.size()) ADD_FAILURE() << path;
  if (out) std::fclose(out);
  return path;
}

// A screen coordinate of 32768.0 or more does not fit a blit rectangle's
// 16-bit signed coordinate: the frame is not drawn at all (not at a wrapped
// coordinate), while 32767.x is drawn at 32767. The frame is taller than
// 32768 rows, so a draw wrapped to y = -32768 would show its lower rows.
TEST_P(SpriteFaults, PositionsFrom32768AreNotDrawn) {
  Display display(GetParam());
  const std::string path = tall_file(2, 33000);
  ZKSprite sprite(path.c_str(), 1);
  ASSERT_EQ(sprite.get_height(), 33000);
  SDL_Surface* screen = display.screen();
  const struct {
    float x, y;
    int at_x, at_y;  // where the blit goes; -1: not drawn
  } cases[] = {
      {32768.0f, 0, -1, -1},       {0, 32768.0f, -1, -1},       {32768.0f, 32768.0f, -1, -1},
      {65536.0f, 0, -1, -1},       {0, 65536.0f, -1, -1},       {0, 98304.0f, -1, -1},
      {32767.0f, 0, 32767, 0},     {0, 32767.0f, 0, 32767},     {32767.75f, 5, 32767, 5},
      {3, 32767.5f, 3, 32767},     {-5.0f, 32767.0f, 0, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.x) + ", " + std::to_string(c.y));
    fill(screen, backdrop());
    sprite.world_x = c.x;
    sprite.world_y = c.y;
    sprite.map_world_to_screen();
    watch::clear_blits();
    sprite.draw();
    std::vector<watch::Blit> onto_screen;
    for (const watch::Blit& b : watch::blits())
      if (b.target == screen) onto_screen.push_back(b);
    if (c.at_x < 0) {
      EXPECT_TRUE(onto_screen.empty()) << "drawn at " << onto_screen[0].to.x << ", "
                                       << onto_screen[0].to.y;
    } else {
      ASSERT_EQ(onto_screen.size(), 1u);
      EXPECT_EQ(onto_screen[0].to.x, c.at_x);
      EXPECT_EQ(onto_screen[0].to.y, c.at_y);
    }
    bool untouched = true;
    for (int y = 0; y < screen->h && untouched; ++y)
      for (int x = 0; x < screen->w && untouched; ++x)
        untouched = read_pixel(screen, x, y) == backdrop();
    EXPECT_TRUE(untouched) << "something was drawn on the screen";
  }
}

// Frames up to the tallest a surface can be (65,535 rows) are drawn whole at
// their position, the target clipping them, on the screen and on a target
// as tall; rows past 32,767 are not cut off. Neither runtime makes a surface
// of 65,536 rows or more (classic SDL does not decode such a sheet,
// sdl12-compat decodes and converts it but makes no frame surface that
// tall): such a sprite draws its frame whole or not at all, never a part.
TEST_P(SpriteFaults, TallFramesAreDrawnWhole) {
  Display display(GetParam());
  SDL_Surface* screen = display.screen();
  const SDL_PixelFormat* f = screen->format;
  Surface tall(SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 65535, f->BitsPerPixel, f->Rmask, f->Gmask,
                                    f->Bmask, f->Amask));
  ASSERT_TRUE(tall) << SDL_GetError();
  if (f->palette) SDL_SetColors(tall.get(), f->palette->colors, 0, f->palette->ncolors);
  for (const int h : {32768, 40000, 65535, 65536, 70000}) {
    SCOPED_TRACE(std::to_string(h) + " rows");
    const std::string path = tall_file(1, h);
    Surface loaded(SDL_LoadBMP(path.c_str()));
    Surface sheet(loaded ? SDL_DisplayFormat(loaded.get()) : nullptr);
    loaded.reset();
    ZKSprite sprite(path.c_str(), 1);
    EXPECT_EQ(sprite.is_loaded(), sheet != nullptr);
    if (sheet) {
      EXPECT_EQ(sprite.get_height(), h);
    }
    for (SDL_Surface* target : {screen, tall.get()})
      for (const int y0 : {0, 1000, 32767}) {
        SCOPED_TRACE((target == screen ? "on the screen at y " : "on the tall target at y ") +
                     std::to_string(y0));
        if (target == screen && y0 > 0) continue;
        fill(target, backdrop());
        sprite.world_x = 1;
        sprite.world_y = float(y0);
        sprite.map_world_to_screen();
        sprite.draw_onto(target);
        if (sheet) SDL_LockSurface(sheet.get());
        int wrong = 0, first_wrong = -1, drawn = 0;
        for (int t = 0; t < target->h; ++t) {
          const bool on = sheet && t >= y0 && t - y0 < h;
          const Uint32 want = on ? read_pixel(sheet.get(), 0, t - y0) : backdrop();
          const Uint32 got = read_pixel(target, 1, t);
          if (got != backdrop() || read_pixel(target, 0, t) != backdrop()) ++drawn;
          if (got != want || read_pixel(target, 0, t) != backdrop()) {
            if (first_wrong < 0) first_wrong = t;
            ++wrong;
          }
        }
        if (sheet) SDL_UnlockSurface(sheet.get());
        if (h >= 65536 && drawn == 0) continue;  // no frame surface that tall
        EXPECT_EQ(wrong, 0) << "rows drawn wrong, the first at target row " << first_wrong;
      }
  }
}

// --- 8-bit palettes -------------------------------------------------------------

// The display's palette.
std::vector<SDL_Color> mode_palette() {
  const SDL_Palette* p = SDL_GetVideoSurface()->format->palette;
  return std::vector<SDL_Color>(p->colors, p->colors + p->ncolors);
}

class SpritePalette : public Watched {
 protected:
  Display display{8};
};

// Cells of a re-cut that run off the right or bottom edge of the sheet, or
// lie wholly beyond it, hold what the cutting rule gives there (a blank
// converted surface: the palette's nearest colour to black), whatever colour
// palette entry 0 has; keyed black, that part is transparent.
TEST_F(SpritePalette, CellsOffTheSheetShowWhatTheCutGivesWhateverEntry0Is) {
  const struct {
    const char* name;
    void (*change)(std::vector<SDL_Color>&);
  } palettes[] = {
      {"the mode's palette", [](std::vector<SDL_Color>&) {}},
      {"entry 0 white", [](std::vector<SDL_Color>& p) { p[0] = {255, 255, 255, 0}; }},
      {"entry 0 red, black at 9",
       [](std::vector<SDL_Color>& p) {
         p[0] = {255, 0, 0, 0};
         p[9] = {0, 0, 0, 0};
       }},
      {"no black at all",
       [](std::vector<SDL_Color>& p) {
         for (SDL_Color& c : p) c = {Uint8(std::max<int>(c.r, 50)), Uint8(std::max<int>(c.g, 40)),
                                    Uint8(std::max<int>(c.b, 30)), 0};
       }},
  };
  const struct {
    unsigned int columns, rows, recut_columns, recut_rows;
  } cuts[] = {{2, 2, 3, 3}, {1, 1, 2, 1}, {1, 1, 1, 2}, {2, 1, 2, 3}};
  SDL_Surface* screen = display.screen();
  const std::vector<SDL_Color> original = mode_palette();
  for (const auto& pal : palettes) {
    SCOPED_TRACE(pal.name);
    std::vector<SDL_Color> colours = original;
    pal.change(colours);
    SDL_SetColors(screen, colours.data(), 0, int(colours.size()));
    // 7 x 5: a spare column and row beyond a 2 x 2 grid of 3 x 2 cells.
    const std::string path = write_bmp("offsheet.bmp", 7, 5, [](int x, int y) {
      return Rgb{Uint8(30 + 30 * x), Uint8(240 - 40 * y), Uint8(x * y % 2 ? 250 : 90)};
    });
    Surface loaded(SDL_LoadBMP(path.c_str()));
    ASSERT_TRUE(loaded);
    Surface sheet(SDL_DisplayFormat(loaded.get()));
    ASSERT_TRUE(sheet);
    for (const auto& cut : cuts) {
      SCOPED_TRACE(std::to_string(cut.columns) + "x" + std::to_string(cut.rows) + " re-cut " +
                   std::to_string(cut.recut_columns) + "x" + std::to_string(cut.recut_rows));
      ZKSprite sprite(path.c_str(), cut.columns, cut.rows);
      sprite.create_frames(cut.recut_columns, cut.recut_rows);
      ASSERT_EQ(sprite.get_frame_count(), cut.recut_columns * cut.recut_rows);
      const int w = sprite.get_width(), h = sprite.get_height();
      for (const bool keyed : {false, true}) {
        if (keyed) sprite.set_transparent_colour(0, 0, 0);
        for (unsigned int k = 0; k < sprite.get_frame_count(); ++k) {
          SCOPED_TRACE("frame " + std::to_string(k) + (keyed ? " keyed black" : ""));
          Surface want = converted_blank_frame(sheet.get(), int(k % cut.recut_columns) * w,
                                               int(k / cut.recut_columns) * h, w, h);
          ASSERT_TRUE(want);
          sprite.set_currentFrame(k);
          const Look got = look(sprite);
          ASSERT_TRUE(got.frame);
          Frame expected = frame_of(want.get());
          if (keyed) {
            expected.keyed = true;
            expected.key = sprite.get_colour_key();
          }
          EXPECT_TRUE(same(*got.frame, expected));
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const Uint32 cell = read_pixel(want.get(), x, y);
              EXPECT_EQ(got.screen[size_t(y * w + x)],
                        keyed && cell == sprite.get_colour_key() ? backdrop() : cell)
                  << "drawn pixel " << x << "," << y;
            }
        }
      }
    }
  }
}

// A palette change in one entry alone (entry 0, or the red of one entry): a
// sprite made afterwards, and one made before and cut again afterwards, draw
// the file as SDL converts it for the new palette, not frames converted for
// the old one.
TEST_F(SpritePalette, AChangeInOneEntryIsNotDrawnWithFramesOfTheOldPalette) {
  SDL_Surface* screen = display.screen();
  // Every entry its own colour, spread over the colour cube.
  std::vector<SDL_Color> base(256);
  for (int i = 0; i < 256; ++i)
    base[size_t(i)] = {Uint8((i >> 5) * 255 / 7), Uint8(((i >> 2) & 7) * 255 / 7),
                       Uint8((i & 3) * 255 / 3), 0};
  const struct {
    const char* name;
    int entry;
    SDL_Color now;
  } changes[] = {
      {"entry 0", 0, {255, 255, 0, 0}},
      {"the red of entry 77", 77, {255, base[77].g, base[77].b, 0}},
      {"the red of entry 200", 200, {0, base[200].g, base[200].b, 0}},
  };
  const std::string dot_path = dot_file();
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    SDL_SetColors(screen, base.data(), 0, 256);
    // Pixels of the entry's colour before and after the change, and others.
    const SDL_Color was = base[size_t(change.entry)], now = change.now;
    const std::string path =
        write_bmp("palette.bmp", 2 * kCellW, 2 * kCellH, [was, now](int x, int y) -> Rgb {
          if ((x + y) % 3 == 0) return {was.r, was.g, was.b};
          if ((x + y) % 3 == 1) return {now.r, now.g, now.b};
          return sheet_colour(x, y);
        });
    Surface loaded(SDL_LoadBMP(path.c_str()));
    ASSERT_TRUE(loaded);
    Surface old_sheet(SDL_DisplayFormat(loaded.get()));
    ZKSprite before(path.c_str(), 2, 2);
    before.set_transparent_colour(0, 0, 0);
    draw_all(before, 0);
    SDL_Color changed = now;
    SDL_SetColors(screen, &changed, change.entry, 1);
    Surface new_sheet(SDL_DisplayFormat(loaded.get()));
    ASSERT_TRUE(old_sheet && new_sheet);
    ASSERT_NE(frame_of(old_sheet.get()).pixels, frame_of(new_sheet.get()).pixels)
        << "the change does not change the conversion: the case shows nothing";
    ZKSprite after(path.c_str(), 2, 2);
    after.set_transparent_colour(0, 0, 0);
    before.create_frames(2, 2);
    for (ZKSprite* sprite : {&after, &before}) {
      SCOPED_TRACE(sprite == &after ? "made after the change" : "made before, cut again after");
      for (unsigned int k = 0; k < 4; ++k) {
        sprite->set_currentFrame(k);
        const Look got = look(*sprite);
        ASSERT_TRUE(got.frame);
        const int x0 = int(k % 2) * kCellW, y0 = int(k / 2) * kCellH;
        for (int y = 0; y < kCellH; ++y)
          for (int x = 0; x < kCellW; ++x) {
            const Uint32 cell = read_pixel(new_sheet.get(), x0 + x, y0 + y);
            const Uint32 drawn = cell == sprite->get_colour_key() ? backdrop() : cell;
            ASSERT_EQ(read_pixel(screen, x, y), drawn)
                << "frame " << k << " pixel " << x << "," << y;
            ASSERT_EQ(got.frame->pixels[size_t(y * kCellW + x)], cell)
                << "frame " << k << " pixel " << x << "," << y;
          }
      }
    }
  }
}

// --- Pixel tests that lock nothing ---------------------------------------------

// pp_collision reads the masks made when the frames were cut: once they are
// cut it locks no surface, whether it finds a shared opaque pixel, walks a
// whole overlap and finds none, or the boxes miss, and answers as the pixel
// walk over the locked frames (which the counter sees lock).
TEST_P(SpriteFaults, PixelTestFromMasksLocksNoSurface) {
  Display display(GetParam());
  ZKSprite sprite(sheet_file().c_str(), 2, 2), twin(reference_file().c_str(), 2, 2);
  ZKSprite dot(dot_file().c_str(), 1);
  for (ZKSprite* s : {&sprite, &twin, &dot}) {
    s->set_transparent_colour(0, 0, 0);
    s->draw();  // cut, keyed and, on classic SDL, run-length encoded
  }
  const struct {
    const char* name;
    const ZKSprite* other;
    float x, y;
  } cases[] = {{"on an opaque pixel", &dot, kOpaqueX, kOpaqueY},
               {"on a black pixel", &dot, 0, 0},
               {"apart", &dot, 40, 40},
               {"over each other", &twin, 0, 0},
               {"overlapping by a corner", &twin, kCellW - 1.0f, kCellH - 1.0f}};
  for (unsigned int k = 0; k < sprite.get_frame_count(); ++k) {
    sprite.set_currentFrame(k);
    twin.set_currentFrame(3 - k);
    (void)sprite.pp_collision(&twin);  // every frame shown once, cut before counting
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(k));
      ZKSprite* other = const_cast<ZKSprite*>(c.other);
      other->world_x = c.x;
      other->world_y = c.y;
      watch::clear_locks();
      const bool hit = sprite.pp_collision(other);
      EXPECT_EQ(other->pp_collision(&sprite), hit);
      EXPECT_EQ(watch::locks(), 0u);
      EXPECT_EQ(reference::pp_collision(sprite, *other), hit);
      if (reference::meet(reference::box_of(sprite), reference::box_of(*other))) {
        EXPECT_EQ(watch::locks(), 2u) << "the walk locks both frames";
      }
    }
  }
}

}  // namespace
