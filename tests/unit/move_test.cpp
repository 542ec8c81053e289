// Sprites and fonts move but never copy. The moved-to object is what the
// moved-from one was: it draws, animates and collides as a twin made the same
// way and given the same calls. The moved-from object is inert: it has no
// frames (no glyph sheet), draws nothing, collides with nothing, and frees
// nothing twice (the sanitized build checks the last).
#include <gtest/gtest.h>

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

// Everything a sprite shows of itself: its state, and each frame as drawn on
// a backdrop and as a solid dot at each pixel finds it. The shown frame and
// the position are restored afterwards.
std::vector<Uint32> look(ZKSprite& s, ZKSprite& dot) {
  SDL_Surface* screen = SDL_GetVideoSurface();
  std::vector<Uint32> out = {s.get_frame_count(), s.get_currentFrame(), Uint32(s.get_width()),
                             Uint32(s.get_height()), s.is_visible(), s.get_colour_key(),
                             s.get_animation_depth(), s.get_animate_interval(),
                             s.get_move_interval()};
  for (const float f : {s.world_x, s.world_y, s.get_x_velocity(), s.get_y_velocity(),
                        s.get_x_acceleration(), s.get_y_acceleration(), s.get_screen_x()}) {
    Uint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    out.push_back(bits);
  }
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
