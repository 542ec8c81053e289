// Sprites and fonts move but never copy. The moved-to object is what the
// moved-from one was: it draws, animates and collides as a twin made the same
// way and given the same calls. The moved-from object is inert: it has no
// frames (no glyph sheet), draws nothing, collides with nothing, and frees
// nothing twice (the sanitized build checks the last).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "TestClock.h"
#include "ZKFont.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

static_assert(std::is_nothrow_move_constructible_v<ZKSprite> &&
              std::is_nothrow_move_assignable_v<ZKSprite> &&
              !std::is_copy_constructible_v<ZKSprite> && !std::is_copy_assignable_v<ZKSprite>);
static_assert(std::is_nothrow_move_constructible_v<ZKFont> &&
              std::is_nothrow_move_assignable_v<ZKFont> && !std::is_copy_constructible_v<ZKFont> &&
              !std::is_copy_assignable_v<ZKFont>);

namespace {

// A 2 x 2 grid of 6 x 4 cells, each its own colour, with black pixels to
// key away.
Rgb cell_colour(int x, int y) {
  if ((x + y) % 4 == 0) return {0, 0, 0};
  const int k = (y / 4) * 2 + x / 6;
  return {Uint8(50 + 60 * k), Uint8(200 - 30 * k), Uint8(20 * (x % 6))};
}

std::string sheet_file() { return write_bmp("moved.bmp", 12, 8, cell_colour); }

// A 2 x 2 grid of 20 x 12 cells, each its own colour, with black pixels to
// key away: frames large enough for shrunk-box margins of 2 (x) and 1 (y).
std::string tall_sheet_file() {
  return write_bmp("moved-tall.bmp", 40, 24, [](int x, int y) -> Rgb {
    if ((x + 2 * y) % 7 == 0) return {0, 0, 0};
    const int k = (y / 12) * 2 + x / 20;
    return {Uint8(40 + 50 * k), Uint8(220 - 40 * k), Uint8(10 * (x % 20))};
  });
}

// A float as its bits, to compare exactly.
Uint32 float_bits(float f) {
  Uint32 bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Everything a sprite shows of itself: its state, and each frame as drawn on
// a backdrop and as a solid dot at each pixel finds it. The shown frame and
// the position are restored afterwards.
std::vector<Uint32> look(ZKSprite& s, ZKSprite& dot) {
  SDL_Surface* screen = SDL_GetVideoSurface();
  std::vector<Uint32> out = {s.get_frame_count(), s.get_currentFrame(), Uint32(s.get_width()),
                             Uint32(s.get_height()), s.is_visible(), s.get_colour_key(),
                             s.get_animation_depth(), s.get_animate_interval(),
                             s.get_move_interval()};
  for (const float f :
       {s.world_x, s.world_y, s.get_x_velocity(), s.get_y_velocity(), s.get_x_acceleration(),
        s.get_y_acceleration(), s.get_screen_x(), s.get_screen_y()})
    out.push_back(float_bits(f));
  const unsigned int shown = s.get_currentFrame();
  const float x = s.world_x, y = s.world_y;
  for (unsigned int k = 0; k < s.get_frame_count(); ++k) {
    fill(screen, SDL_MapRGB(screen->format, 10, 200, 30));
    s.set_currentFrame(k);
    s.set_world_position(0, 0);
    s.map_world_to_screen();
    s.draw();
    for (int py = 0; py < s.get_height(); ++py)
      for (int px = 0; px < s.get_width(); ++px) {
        dot.set_world_position(px, py);
        out.push_back(read_pixel(screen, px, py));
        out.push_back(s.pp_collision(&dot) | s.pp_slow_collision(&dot) << 1 |
                      dot.pp_collision(&s) << 2);
      }
  }
  s.set_currentFrame(shown);
  s.world_x = x;
  s.world_y = y;
  return out;
}

// The moved-from sprite: no frames, nothing drawn, nothing met, whatever it
// is asked; a second create_frames finds no sheet to cut.
void expect_inert(ZKSprite& s, ZKSprite& dot) {
  EXPECT_FALSE(s.is_loaded());
  EXPECT_EQ(s.get_frame_count(), 0u);
  EXPECT_EQ(s.get_currentFrame(), 0u);
  SDL_Surface* screen = SDL_GetVideoSurface();
  const Uint32 backdrop = SDL_MapRGB(screen->format, 10, 200, 30);
  for (int round = 0; round < 2; ++round) {
    fill(screen, backdrop);
    s.make_visible();
    s.set_world_position(0, 0);
    dot.set_world_position(1, 1);
    s.update_everything();
    s.draw_onto(screen);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(read_pixel(screen, x, y), backdrop) << x << "," << y;
    EXPECT_FALSE(s.bb_collision(&dot) || dot.bb_collision(&s));
    EXPECT_FALSE(s.bb_80_collision(&dot) || dot.bb_80_collision(&s));
    EXPECT_FALSE(s.pp_collision(&dot) || dot.pp_collision(&s));
    EXPECT_FALSE(s.pp_slow_collision(&dot) || dot.pp_slow_collision(&s));
    EXPECT_EQ(s.get_pixel_32(0, 0), s.get_colour_key());
    s.set_animation_subset(0, 3);
    s.set_auto_animate(1, 2);
    s.animate();
    EXPECT_EQ(s.get_currentFrame(), 0u);
    s.create_frames(2, 2);  // nothing to cut from: still inert on the second round
    s.set_transparent_colour(255, 0, 255);
  }
}

class SpriteMove : public DepthTest {
 public:  // read by the cases' lambdas
  std::string path = sheet_file();
  std::shared_ptr<ZKSheet> sheet = ZKSheet::load(path.c_str());
  std::shared_ptr<ZKSheet> tall = ZKSheet::load(tall_sheet_file().c_str());
  ZKSprite dot{write_bmp("dot.bmp", 1, 1, [](int, int) { return Rgb{255, 255, 255}; }).c_str(), 1};
};

INSTANTIATE_TEST_SUITE_P(Depths, SpriteMove, ::testing::ValuesIn(kDepths), depth_name);

TEST_P(SpriteMove, TheTargetIsWhatTheSourceWasAndTheSourceIsInert) {
  ASSERT_TRUE(sheet);
  // How the source is made and what is done to it before the move; its twin
  // is made and treated the same, and never moved.
  struct Making {
    const char* name;
    std::function<std::unique_ptr<ZKSprite>(SpriteMove&)> make;
    std::function<void(ZKSprite&)> before;
  };
  const Making makings[] = {
      {"from its file, as made",
       [](SpriteMove& t) { return std::make_unique<ZKSprite>(t.path.c_str(), 2, 2); },
       [](ZKSprite&) {}},
      {"from a handle, keyed, drawn and animating",
       [](SpriteMove& t) { return std::make_unique<ZKSprite>(t.sheet, 2, 2); },
       [](ZKSprite& s) {
         s.set_transparent_colour(0, 0, 0);
         s.set_world_position(3, 2);
         s.set_velocities(1.5f, -0.5f);
         s.set_auto_move(5);
         s.set_animation_subset(1, 3);
         s.set_auto_animate(7);
         s.set_animation_subset(2, 3);
         s.set_auto_animate(9, 2);  // nested over the loop
         test_clock::advance(10);
         s.update_everything();
       }},
      {"self-removing and hidden",
       [](SpriteMove& t) { return std::make_unique<ZKSprite>(t.sheet, 4, 1); },
       [](ZKSprite& s) {
         s.set_transparent_colour(255, 255, 255);
         s.set_auto_destruct(0, 1, 3);
         s.hide();
       }},
      {"without frames (a missing file)",
       [](SpriteMove&) { return std::make_unique<ZKSprite>("no-such-file.bmp", 2, 2); },
       [](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); }},
  };
  // How the source's contents get into the target.
  struct Move {
    const char* name;
    std::function<ZKSprite&(ZKSprite& from, std::vector<ZKSprite>& keep, SpriteMove& t)> run;
  };
  const Move moves[] = {
      {"move construction",
       [](ZKSprite& from, std::vector<ZKSprite>& keep, SpriteMove&) -> ZKSprite& {
         keep.emplace_back(std::move(from));
         return keep.back();
       }},
      {"move assignment onto a sprite with frames of its own",
       [](ZKSprite& from, std::vector<ZKSprite>& keep, SpriteMove& t) -> ZKSprite& {
         keep.emplace_back(t.sheet, 1, 1);
         keep.back().set_transparent_colour(0, 0, 0);
         keep.back().draw();
         keep.back() = std::move(from);
         return keep.back();
       }},
      {"move assignment onto a moved-from sprite",
       [](ZKSprite& from, std::vector<ZKSprite>& keep, SpriteMove& t) -> ZKSprite& {
         keep.emplace_back(t.sheet, 2, 1);
         ZKSprite elsewhere(std::move(keep.back()));
         keep.back() = std::move(from);
         return keep.back();
       }},
      {"a vector of sprites growing past its capacity",
       [](ZKSprite& from, std::vector<ZKSprite>& keep, SpriteMove& t) -> ZKSprite& {
         keep.emplace_back(std::move(from));
         keep.shrink_to_fit();
         for (int i = 0; i < 9; ++i) keep.emplace_back(t.sheet, 2, 2);  // reallocates
         return keep.front();
       }},
  };
  for (const Making& m : makings) {
    for (const Move& mv : moves) {
      SCOPED_TRACE(std::string(m.name) + ", " + mv.name);
      test_clock::set(1000);
      std::unique_ptr<ZKSprite> source = m.make(*this), twin = m.make(*this);
      m.before(*source);
      m.before(*twin);
      std::vector<ZKSprite> keep;
      ZKSprite& target = mv.run(*source, keep, *this);
      EXPECT_EQ(look(target, dot), look(*twin, dot));
      for (ZKSprite* s : {&target, twin.get()}) {
        test_clock::advance(10);
        s->update_everything();
      }
      EXPECT_EQ(look(target, dot), look(*twin, dot)) << "after a further pass";
      expect_inert(*source, dot);
      source.reset();  // frees nothing the target uses
      EXPECT_EQ(look(target, dot), look(*twin, dot)) << "after the source is gone";
    }
  }
}

TEST_P(SpriteMove, MovingASpriteOntoItselfKeepsIt) {
  ZKSprite sprite(sheet, 2, 2), twin(sheet, 2, 2);
  for (ZKSprite* s : {&sprite, &twin}) {
    s->set_transparent_colour(0, 0, 0);
    s->set_currentFrame(3);
  }
  ZKSprite& alias = sprite;
  sprite = std::move(alias);
  EXPECT_EQ(look(sprite, dot), look(twin, dot));
}

// A moved-from sprite can be given a new sprite and is then whole again.
TEST_P(SpriteMove, AMovedFromSpriteTakesANewOne) {
  ZKSprite sprite(sheet, 2, 2);
  ZKSprite elsewhere(std::move(sprite));
  sprite = ZKSprite(path.c_str(), 2, 2);
  ZKSprite twin(path.c_str(), 2, 2);
  EXPECT_TRUE(sprite.is_loaded());
  EXPECT_EQ(look(sprite, dot), look(twin, dot));
}

// --- A moved sprite's timeline ------------------------------------------------
// A moved-to sprite goes on exactly as its unmoved twin would: whatever it was
// doing part-way (a timer between two runs, an endless animation, an
// acceleration, a frame set but not drawn yet) carries on from the same point,
// and what it keeps for later (its shrunk-box margins, its key's colour for a
// cut at another depth) is its own.

// One pass's worth of what a sprite shows: named state first, then the screen
// it drew on, then the shrunk-box probes.
struct PassRecord {
  std::vector<std::pair<const char*, Uint32>> state;
  std::vector<Uint32> screen;  // kScreenW x kScreenH pixels, row by row
  std::vector<Uint32> probes;  // one per position around the box, both ways round
  bool operator==(const PassRecord& o) const {
    return state == o.state && screen == o.screen && probes == o.probes;
  }
};
constexpr int kScreenW = 64, kScreenH = 48;

// `passes` calls of update_everything, the clock advanced by `step_ms` before
// each, from the clock's present time; each pass drawn on a fresh backdrop.
// After each pass, a one-pixel `dot` is put at every position of the
// sprite's box and one pixel around it and asked about the shrunk boxes.
std::vector<PassRecord> timeline(ZKSprite& s, ZKSprite& dot, int passes, Uint32 step_ms) {
  SDL_Surface* screen = SDL_GetVideoSurface();
  const Uint32 backdrop = SDL_MapRGB(screen->format, 10, 200, 30);
  std::vector<PassRecord> out;
  for (int p = 0; p < passes; ++p) {
    test_clock::advance(step_ms);
    fill(screen, backdrop);
    s.update_everything();
    PassRecord r;
    r.state = {{"frame", s.get_currentFrame()},
               {"visible", s.is_visible()},
               {"animation depth", s.get_animation_depth()},
               {"animate interval", s.get_animate_interval()},
               {"move interval", s.get_move_interval()},
               {"accelerate interval", s.get_accelerate_interval()},
               {"world x", float_bits(s.world_x)},
               {"world y", float_bits(s.world_y)},
               {"velocity x", float_bits(s.get_x_velocity())},
               {"velocity y", float_bits(s.get_y_velocity())},
               {"acceleration x", float_bits(s.get_x_acceleration())},
               {"acceleration y", float_bits(s.get_y_acceleration())}};
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) r.screen.push_back(read_pixel(screen, x, y));
    for (int y = s.get_y() - 1; y <= s.get_y() + s.get_height(); ++y)
      for (int x = s.get_x() - 1; x <= s.get_x() + s.get_width(); ++x) {
        dot.set_world_position(x, y);
        r.probes.push_back(s.bb_80_collision(&dot) | dot.bb_80_collision(&s) << 1);
      }
    out.push_back(std::move(r));
  }
  return out;
}

// Names the first place where two timelines part, if they do.
void expect_same_timeline(const std::vector<PassRecord>& got,
                          const std::vector<PassRecord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t p = 0; p < got.size(); ++p) {
    const PassRecord &g = got[p], &w = want[p];
    if (g == w) continue;
    for (size_t i = 0; i < std::min(g.state.size(), w.state.size()); ++i)
      if (g.state[i] != w.state[i]) {
        ADD_FAILURE() << "pass " << p << ": " << w.state[i].first << " is " << g.state[i].second
                      << ", its twin's " << w.state[i].second;
        return;
      }
    for (size_t i = 0; i < std::min(g.screen.size(), w.screen.size()); ++i)
      if (g.screen[i] != w.screen[i]) {
        ADD_FAILURE() << "pass " << p << ": the screen at (" << i % kScreenW << ", "
                      << i / kScreenW << ") is " << g.screen[i] << ", its twin's "
                      << w.screen[i];
        return;
      }
    ADD_FAILURE() << "pass " << p << ": the shrunk box meets other positions than its twin's";
    return;
  }
}

TEST_P(SpriteMove, AMovedSpriteGoesOnAsItsUnmovedTwin) {
  ASSERT_TRUE(tall);
  // What is done to the source, and to its twin, before the move; then how
  // many passes of how many ms are watched after it.
  struct Case {
    const char* name;
    std::function<void(ZKSprite&)> before;
    int passes;
    Uint32 step_ms;
    // The display is set to another depth after the move, and `after` is
    // done to each sprite before its passes are watched.
    bool new_depth = false;
    std::function<void(ZKSprite&)> after = [](ZKSprite&) {};
  };
  const Case cases[] = {
      {"an endless animation past the end of its range",
       [](ZKSprite& s) {
         s.set_animation_subset(1, 3);
         s.set_auto_animate(4);
         test_clock::advance(5);
         s.update_everything();  // one step: frame 2
       },
       10, 5},
      {"a move timer part-way through its interval",
       [](ZKSprite& s) {
         s.set_world_position(4, 6);
         s.set_velocities(1.0f, 2.0f);
         s.set_auto_move(20);
         test_clock::advance(12);
       },
       12, 3},
      {"an animation timer part-way through its interval",
       [](ZKSprite& s) {
         s.set_animation_subset(0, 3);
         s.set_auto_animate(20, 3);
         test_clock::advance(21);
         s.update_everything();  // a step now, the next more than 20 ms on
         test_clock::advance(12);
       },
       12, 3},
      {"accelerating in x and y, its timer part-way through its interval",
       [](ZKSprite& s) {
         s.set_world_position(8, 10);
         s.set_velocities(0.5f, 0.25f);
         s.set_accelerations(0.25f, 0.5f);
         s.set_auto_accelerate(20);
         s.set_auto_move(4);
         test_clock::advance(12);
       },
       14, 3},
      {"a frame set but not yet looked up",
       [](ZKSprite& s) {
         s.set_transparent_colour(0, 0, 0);
         s.set_world_position(2, 3);
         s.set_currentFrame(3);
       },
       2, 1},
      {"frames large enough for shrunk-box margins",
       [](ZKSprite& s) { s.set_world_position(5, 7); }, 2, 1},
      {"keyed with a colour of its own, then cut again at another depth",
       [](ZKSprite& s) {
         s.set_transparent_colour(90, 180, 0);
         s.set_world_position(1, 2);
         s.set_currentFrame(1);
       },
       2, 1, true, [](ZKSprite& s) { s.create_frames(2, 2); }},
  };
  // How the source's contents get into the target. The target of an
  // assignment is older than the source, shows another frame of another grid
  // (other margins), and has been drawn.
  struct Move {
    const char* name;
    std::function<ZKSprite&(ZKSprite& from, std::vector<ZKSprite>& keep)> run;
  };
  const Move moves[] = {
      {"move construction",
       [](ZKSprite& from, std::vector<ZKSprite>& keep) -> ZKSprite& {
         keep.emplace_back(std::move(from));
         return keep.back();
       }},
      {"move assignment onto an older sprite",
       [](ZKSprite& from, std::vector<ZKSprite>& keep) -> ZKSprite& {
         keep.back() = std::move(from);
         return keep.back();
       }},
  };
  for (const Case& c : cases) {
    for (const Move& mv : moves) {
      SCOPED_TRACE(std::string(c.name) + ", " + mv.name);
      test_clock::set(1000);
      std::vector<ZKSprite> keep;
      keep.emplace_back(tall, 1, 1);
      keep.back().set_currentFrame(0);
      keep.back().set_auto_move(50);
      keep.back().set_auto_accelerate(50);
      keep.back().draw();
      test_clock::advance(7);
      ZKSprite source(tall, 2, 2), twin(tall, 2, 2);
      const Uint32 start = test_clock::now();
      c.before(source);
      test_clock::set(start);
      c.before(twin);
      const Uint32 moved_at = test_clock::now();
      ZKSprite& target = mv.run(source, keep);
      if (c.new_depth) {
        ASSERT_TRUE(SDL_SetVideoMode(320, 240, GetParam() == 32 ? 16 : 32, 0));
      }
      c.after(twin);
      const std::vector<PassRecord> want = timeline(twin, dot, c.passes, c.step_ms);
      test_clock::set(moved_at);
      c.after(target);
      expect_same_timeline(timeline(target, dot, c.passes, c.step_ms), want);
      if (c.new_depth) {
        ASSERT_TRUE(SDL_SetVideoMode(320, 240, GetParam(), 0));
      }
    }
  }
}

// --- Fonts ------------------------------------------------------------------

// A glyph sheet whose every cell is a solid colour block with a black border.
std::string glyph_file() {
  return write_bmp("moved-glyphs.bmp", 256, 256, [](int x, int y) -> Rgb {
    if (x % 16 < 2 || y % 16 < 2) return {0, 0, 0};
    return {Uint8(x), Uint8(y), 180};
  });
}

class FontMove : public DepthTest {
 protected:
  // The screen after drawing `text` at (4, 4) with `font`, and the pen.
  std::pair<std::vector<Uint32>, int> drawn(ZKFont& font, const char* text) {
    SDL_Surface* screen = display.screen();
    fill(screen, SDL_MapRGB(screen->format, 10, 200, 30));
    std::pair<std::vector<Uint32>, int> out;
    out.second = font.print_string(text, 4, 4);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 80; ++x) out.first.push_back(read_pixel(screen, x, y));
    return out;
  }
  std::string glyphs = glyph_file();
};

INSTANTIATE_TEST_SUITE_P(Depths, FontMove, ::testing::ValuesIn(kDepths), depth_name);

TEST_P(FontMove, TheTargetDrawsAsTheSourceDidAndTheSourceDrawsNothing) {
  const struct {
    const char* name;
    std::function<ZKFont&(ZKFont& from, std::vector<ZKFont>& keep, const std::string& glyphs)> run;
  } moves[] = {
      {"move construction",
       [](ZKFont& from, std::vector<ZKFont>& keep, const std::string&) -> ZKFont& {
         keep.emplace_back(std::move(from));
         return keep.back();
       }},
      {"move assignment onto a loaded font",
       [](ZKFont& from, std::vector<ZKFont>& keep, const std::string& glyphs) -> ZKFont& {
         keep.emplace_back(glyphs.c_str(), nullptr);
         keep.back() = std::move(from);
         return keep.back();
       }},
      {"a vector of fonts growing past its capacity",
       [](ZKFont& from, std::vector<ZKFont>& keep, const std::string& glyphs) -> ZKFont& {
         keep.emplace_back(std::move(from));
         keep.shrink_to_fit();
         for (int i = 0; i < 5; ++i) keep.emplace_back(glyphs.c_str(), nullptr);
         return keep.front();
       }},
  };
  for (const auto& mv : moves) {
    SCOPED_TRACE(mv.name);
    auto source = std::make_unique<ZKFont>(glyphs.c_str(), nullptr);
    ZKFont twin(glyphs.c_str(), nullptr);
    ASSERT_TRUE(source->is_loaded());
    std::vector<ZKFont> keep;
    ZKFont& target = mv.run(*source, keep, glyphs);
    EXPECT_TRUE(target.is_loaded());
    EXPECT_EQ(drawn(target, "A0z"), drawn(twin, "A0z"));
    EXPECT_FALSE(source->is_loaded());
    const auto nothing = drawn(*source, "");
    const auto inert = drawn(*source, "A0z");
    EXPECT_EQ(inert.first, nothing.first) << "a moved-from font drew";
    EXPECT_EQ(inert.second, 4 + 3 * 16) << "its pen still advances";
    source.reset();
    EXPECT_EQ(drawn(target, "A0z"), drawn(twin, "A0z")) << "after the source is gone";
  }
}

}  // namespace
