// Sprites made from one loaded ZKSheet share its image and, for the same
// grid, display format and key, its frames, and none can tell: every sprite
// draws, animates and collides exactly as a twin of it does, made by the file
// constructor from a private copy of the bytes the handle was loaded from
// (so nothing is shared) and given the same calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DepthTest.h"
#include "Display.h"
#include "SpriteAccess.h"
#include "TestClock.h"
#include "ZKFrames.h"
#include "ZKSheet.h"
#include "ZKSprite.h"
#include "ZKSurface.h"

namespace {

// 2 x 2 cells of 6 x 5: each cell its own colour, with black and magenta
// pixels scattered over it so that both keys show, and `shade` moving every
// colour so that a rewritten file looks different.
constexpr int kCellW = 6, kCellH = 5;
Rgb sheet_colour(int x, int y, int shade) {
  if ((x + y) % 5 == 0) return {0, 0, 0};
  if ((x * y) % 7 == 3) return {255, 0, 255};
  const int k = (y / kCellH) * 2 + x / kCellW;
  return {Uint8(40 + 50 * k + shade), Uint8(220 - 40 * k), Uint8(60 + 20 * (x % kCellW) + shade)};
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh file with `bytes` at a path no other test uses.
std::string private_copy(const std::string& bytes) {
  static int n = 0;
  const std::string path =
      temp_dir() + "/twin-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".bmp";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A loaded sheet, and a private copy of the file it was loaded from.
struct Handle {
  std::shared_ptr<ZKSheet> sheet;
  std::string twin_file;
};

// A sprite made from a handle and its twin, made from the handle's copy.
struct Pair {
  std::unique_ptr<ZKSprite> shared, twin;
  void both(const std::function<void(ZKSprite&)>& f) {
    f(*shared);
    f(*twin);
  }
};

class Lab {
 public:
  explicit Lab(int bpp) : display_(bpp) {
    dot_ = std::make_unique<ZKSprite>(write_bmp("dot.bmp", 1, 1,
                                                [](int, int) {
                                                  return Rgb{255, 255, 255};
                                                })
                                          .c_str(),
                                      1);
  }
  // (Re)writes the shared sheet file.
  std::string write_sheet(int shade, int extra_columns = 0) {
    return write_bmp("shared.bmp", 2 * kCellW + extra_columns, 2 * kCellH,
                     [shade](int x, int y) { return sheet_colour(x, y, shade); });
  }
  static Handle load(const std::string& path) {
    Handle h{ZKSheet::load(path.c_str()), private_copy(read_bytes(path))};
    EXPECT_TRUE(h.sheet) << path << ": " << SDL_GetError();
    return h;
  }
  Pair& make(const Handle& h, unsigned int columns, unsigned int rows) {
    Pair p;
    p.shared = std::make_unique<ZKSprite>(h.sheet, columns, rows);
    p.twin = std::make_unique<ZKSprite>(h.twin_file.c_str(), columns, rows);
    pairs_.push_back(std::move(p));
    return pairs_.back();
  }
  Pair& adopt(std::unique_ptr<ZKSprite> shared, std::unique_ptr<ZKSprite> twin) {
    pairs_.push_back({std::move(shared), std::move(twin)});
    return pairs_.back();
  }
  std::deque<Pair>& pairs() { return pairs_; }
  // Every live sprite looks, draws and collides as its twin does, alone and
  // against every other live sprite.
  void check(const char* when) {
    SCOPED_TRACE(when);
    for (size_t i = 0; i < pairs_.size(); ++i) {
      SCOPED_TRACE("sprite " + std::to_string(i));
      if (!pairs_[i].shared) continue;
      EXPECT_EQ(look(*pairs_[i].shared), look(*pairs_[i].twin));
      for (size_t j = 0; j < pairs_.size(); ++j) {
        if (!pairs_[j].shared) continue;
        EXPECT_EQ(meet(*pairs_[i].shared, *pairs_[j].shared),
                  meet(*pairs_[i].twin, *pairs_[j].twin))
            << "against sprite " << j;
      }
    }
  }
  void clear() { pairs_.clear(); }

  // The sprite's state, each frame's pixels as drawn on a backdrop, and at
  // each pixel whether a solid dot collides with it (each sprite reading its
  // own key) and its raw value. The shown frame is restored afterwards.
  std::vector<Uint32> look(ZKSprite& s) {
    SDL_Surface* screen = SDL_GetVideoSurface();
    const Uint32 backdrop = SDL_MapRGB(screen->format, 10, 200, 30);
    std::vector<Uint32> out = {s.get_frame_count(),    s.get_currentFrame(), Uint32(s.get_width()),
                               Uint32(s.get_height()), s.is_visible(),       s.get_colour_key()};
    const unsigned int shown = s.get_currentFrame();
    const float x = s.world_x, y = s.world_y;
    for (unsigned int k = 0; k < s.get_frame_count(); ++k) {
      fill(screen, backdrop);
      s.set_currentFrame(k);
      s.set_world_position(0, 0);
      s.map_world_to_screen();
      s.draw();
      for (int py = 0; py < s.get_height(); ++py) {
        for (int px = 0; px < s.get_width(); ++px) {
          out.push_back(read_pixel(screen, px, py));
          dot_->set_world_position(px, py);
          out.push_back(s.pp_collision(dot_.get()) | s.pp_slow_collision(dot_.get()) << 1 |
                        dot_->pp_collision(&s) << 2);
          out.push_back(s.get_pixel_32(unsigned(px), unsigned(py)));
        }
      }
    }
    s.set_currentFrame(shown);
    s.world_x = x;
    s.world_y = y;
    return out;
  }
  // pp_collision of a with b, b's corner at each offset around a's.

 private:
  static std::vector<bool> meet(ZKSprite& a, ZKSprite& b) {
    std::vector<bool> out;
    const float bx = b.world_x, by = b.world_y;
    for (int dy = -kCellH; dy <= kCellH; ++dy)
      for (int dx = -kCellW; dx <= kCellW; ++dx) {
        a.set_world_position(20, 20);
        b.set_world_position(20 + dx, 20 + dy);
        out.push_back(a.pp_collision(&b));
      }
    b.world_x = bx;
    b.world_y = by;
    return out;
  }

  Display display_;
  std::unique_ptr<ZKSprite> dot_;
  std::deque<Pair> pairs_;  // references to its elements stay valid
};

class SheetSharing : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { test_clock::set(1000); }
};

INSTANTIATE_TEST_SUITE_P(Depths, SheetSharing, ::testing::ValuesIn(kDepths), depth_name);

const zk::FrameSet* frames_of(const ZKSprite& s) { return zk::SpriteAccess::frames(s).get(); }
const ZKSheet* sheet_of(const ZKSprite& s) { return zk::SpriteAccess::sheet(s).get(); }

TEST_P(SheetSharing, SiblingsAreIndependent) {
  struct Case {
    const char* name;
    std::function<void(Lab&)> run;
  };
  const Case cases[] = {
      {"own colour keys",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         Pair& b = lab.make(h, 2, 2);
         Pair& c = lab.make(h, 2, 2);
         a.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         b.both([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); });
         lab.check("keys black, magenta and none");
         EXPECT_EQ(sheet_of(*a.shared), sheet_of(*c.shared));
         EXPECT_NE(frames_of(*a.shared), frames_of(*b.shared));
         EXPECT_NE(frames_of(*a.shared), frames_of(*c.shared));
       }},
      {"a key change after drawing",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         Pair& b = lab.make(h, 2, 2);
         for (Pair* p : {&a, &b})
           p->both([](ZKSprite& s) {
             s.set_transparent_colour(0, 0, 0);
             s.set_currentFrame(3);
             s.draw();  // run-length encodes the frame
           });
         EXPECT_EQ(frames_of(*a.shared), frames_of(*b.shared));
         lab.check("both black and drawn");
         a.both([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); });
         lab.check("one changed to magenta");
         b.both([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); });
         EXPECT_EQ(frames_of(*a.shared), frames_of(*b.shared)) << "the same state shares again";
         lab.check("both magenta");
       }},
      {"a re-cut of one sibling",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         Pair& b = lab.make(h, 2, 2);
         for (Pair* p : {&a, &b})
           p->both([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); });
         a.both([](ZKSprite& s) { s.create_frames(1, 1); });
         lab.check("one cut into a single frame");
         a.both([](ZKSprite& s) { s.create_frames(3, 3); });  // cells past the sheet
         lab.check("one cut into more cells than the sheet has");
         a.both([](ZKSprite& s) { s.create_frames(2, 2); });
         EXPECT_EQ(frames_of(*a.shared), frames_of(*b.shared));
         lab.check("back to the common grid");
       }},
      {"grids of their own from one handle",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         Pair& b = lab.make(h, 1, 1);
         Pair& c = lab.make(h, 4, 1);
         for (Pair* p : {&a, &b, &c})
           p->both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_EQ(sheet_of(*a.shared), sheet_of(*b.shared));
         EXPECT_NE(frames_of(*a.shared), frames_of(*b.shared));
         EXPECT_NE(frames_of(*b.shared), frames_of(*c.shared));
         lab.check("2 x 2, 1 x 1 and 4 x 1");
       }},
      {"frame changes",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         Pair& b = lab.make(h, 2, 2);
         a.both([](ZKSprite& s) { s.set_currentFrame(3); });
         b.both([](ZKSprite& s) {
           s.set_transparent_colour(0, 0, 0);
           s.set_animation_subset(0, 3);
           s.set_auto_animate(10);
         });
         for (int i = 0; i < 5; ++i) {
           test_clock::advance(11);
           for (Pair* p : {&a, &b}) p->both([](ZKSprite& s) { s.update_everything(); });
           lab.check("animating beside a fixed frame");
         }
       }},
      {"a sibling destroyed while the others draw",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         for (int i = 0; i < 3; ++i)
           lab.make(h, 2, 2).both([](ZKSprite& s) {
             s.set_transparent_colour(0, 0, 0);
             s.draw();
           });
         lab.pairs()[1].shared.reset();
         lab.pairs()[1].twin.reset();
         lab.check("the middle one gone");
         lab.pairs()[0].shared.reset();
         lab.pairs()[0].twin.reset();
         lab.check("the first one gone too");
       }},
      {"the handle released while its sprites live",
       [](Lab& lab) {
         Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         h.sheet.reset();
         a.both([](ZKSprite& s) {
           s.set_transparent_colour(0, 0, 0);
           s.create_frames(2, 1);
         });
         lab.check("drawn and re-cut without the handle");
       }},
      {"the file rewritten after loading",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         const std::string path = lab.write_sheet(60);
         Pair& b = lab.make(h, 2, 2);  // still the contents as loaded
         ZKSprite fresh(path.c_str(), 2, 2);
         for (Pair* p : {&a, &b}) p->both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_EQ(frames_of(*a.shared), frames_of(*b.shared));
         EXPECT_NE(sheet_of(fresh), sheet_of(*a.shared));
         lab.check("both of the contents as loaded");
       }},
      {"the display's palette changed between two sprites",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         a.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         SDL_Surface* display = SDL_GetVideoSurface();
         if (!display->format->palette) return;  // only 8 bpp has one
         // The same colours in reverse order: every colour gets another index.
         std::vector<SDL_Color> reversed(display->format->palette->colors,
                                         display->format->palette->colors + 256);
         std::reverse(reversed.begin(), reversed.end());
         auto twin = std::make_unique<ZKSprite>(h.twin_file.c_str(), 2, 2);
         SDL_SetColors(display, reversed.data(), 0, 256);
         twin->create_frames(2, 2);
         Pair& b = lab.adopt(std::make_unique<ZKSprite>(h.sheet, 2, 2), std::move(twin));
         b.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_NE(sheet_of(*a.shared), sheet_of(*b.shared)) << "not converted to the new palette";
         lab.check("one sprite from each palette");
       }},
      {"the video mode changed between two sprites",
       [](Lab& lab) {
         const Handle h = lab.load(lab.write_sheet(0));
         Pair& a = lab.make(h, 2, 2);
         a.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         a.both([](ZKSprite& s) { s.draw(); });
         // A sprite of the handle made in the new mode is cut from the
         // handle's file read again in it: its twin is one loaded before
         // and re-cut after, which reads its own file again.
         auto twin = std::make_unique<ZKSprite>(h.twin_file.c_str(), 2, 2);
         const int bpp = SDL_GetVideoSurface()->format->BitsPerPixel;
         ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp == 32 ? 16 : 32, 0));
         twin->create_frames(2, 2);
         Pair& b = lab.adopt(std::make_unique<ZKSprite>(h.sheet, 2, 2), std::move(twin));
         b.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_NE(sheet_of(*a.shared), sheet_of(*b.shared));
         lab.check("one sprite from each mode");
         a.both([](ZKSprite& s) { s.create_frames(2, 2); });
         EXPECT_EQ(frames_of(*a.shared), frames_of(*b.shared)) << "one conversion serves both";
         lab.check("the old one re-cut in the new mode");
         a.both([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); });
         lab.check("and keyed anew");
         for (unsigned int k = 0; k < 4; ++k) {
           a.both([k](ZKSprite& s) { s.set_currentFrame(k); });
           const SDL_Surface* frame = zk::SpriteAccess::shown_surface(*a.shared);
           ASSERT_TRUE(frame);
           EXPECT_TRUE(frame->flags & SDL_SRCCOLORKEY) << "frame " << k;
           EXPECT_EQ(frame->format->colorkey, a.shared->get_colour_key()) << "frame " << k;
           EXPECT_EQ(frame->format->BitsPerPixel, SDL_GetVideoSurface()->format->BitsPerPixel);
         }
         // Back at the first depth. (Where the new display surface has the
         // old one's address and format, the handle's own image may serve
         // again: a conversion would give the same pixels.)
         ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp, 0));
         Pair& c = lab.make(h, 2, 2);
         lab.check("a third sprite back at the first depth");
         // Re-cut there, the first sprite is cut from the image as loaded
         // again, not from one converted there and back.
         for (Pair* p : {&a, &c})
           p->both([](ZKSprite& s) {
             s.create_frames(2, 2);
             s.set_transparent_colour(255, 0, 255);
             s.set_currentFrame(0);
           });
         EXPECT_EQ(lab.look(*a.shared), lab.look(*c.shared));
         lab.check("the first one re-cut back at the first depth");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::weak_ptr<ZKSheet>> sheets;
    std::vector<std::weak_ptr<zk::FrameSet>> sets;
    {
      Lab lab(GetParam());
      c.run(lab);
      for (const Pair& p : lab.pairs()) {
        if (!p.shared) continue;
        sheets.push_back(zk::SpriteAccess::sheet(*p.shared));
        sets.push_back(zk::SpriteAccess::frames(*p.shared));
      }
    }
    for (const auto& s : sheets) EXPECT_TRUE(s.expired()) << "a sheet outlived its sprites";
    for (const auto& s : sets) EXPECT_TRUE(s.expired()) << "a frame set outlived its sprites";
  }
}

// What is shared lives exactly as long as some sprite or handle uses it; a
// frame is cut once, whichever sibling shows it first.
TEST_P(SheetSharing, WhatIsSharedLivesAsLongAsASpriteUsesIt) {
  Display display(GetParam());
  const std::string path =
      write_bmp("lifetime.bmp", 12, 10, [](int x, int y) { return sheet_colour(x, y, 0); });
  std::shared_ptr<ZKSheet> handle = ZKSheet::load(path.c_str());
  ASSERT_TRUE(handle);
  const std::weak_ptr<ZKSheet> sheet = handle;
  auto a = std::make_unique<ZKSprite>(handle, 2, 2);
  a->set_transparent_colour(0, 0, 0);
  EXPECT_EQ(zk::SpriteAccess::sheet(*a), handle);
  handle.reset();
  EXPECT_FALSE(sheet.expired()) << "the sprite holds the sheet";
  a->draw();
  std::weak_ptr<zk::FrameSet> black = zk::SpriteAccess::frames(*a);
  auto b = std::make_unique<ZKSprite>(sheet.lock(), 2, 2);
  b->set_transparent_colour(0, 0, 0);
  b->draw();
  EXPECT_EQ(zk::SpriteAccess::frames(*b), black.lock());
  a->set_currentFrame(2);
  b->set_currentFrame(2);
  EXPECT_EQ(zk::SpriteAccess::shown_surface(*b), zk::SpriteAccess::shown_surface(*a));
  b->set_transparent_colour(255, 0, 255);
  const std::weak_ptr<zk::FrameSet> magenta = zk::SpriteAccess::frames(*b);
  EXPECT_NE(magenta.lock(), black.lock());
  a.reset();
  EXPECT_TRUE(black.expired()) << "the black frames went with their last sprite";
  EXPECT_FALSE(sheet.expired());
  b.reset();
  EXPECT_TRUE(magenta.expired());
  EXPECT_TRUE(sheet.expired());
}

// A file constructor reads its own file, as it stands: a sprite made after
// the file was rewritten shows the new contents, one made before keeps the
// old, and nothing is shared between them.
TEST_P(SheetSharing, FileConstructorsReadTheirFile) {
  Display display(GetParam());
  const auto write = [](Uint8 red) {
    return write_bmp("reread.bmp", 4, 4, [red](int, int) { return Rgb{red, 90, 40}; });
  };
  const std::string path = write(200);
  ZKSprite before(path.c_str(), 1);
  ZKSprite again(path.c_str(), 1);
  EXPECT_NE(sheet_of(before), sheet_of(again));
  write(20);
  ZKSprite after(path.c_str(), 1);
  SDL_Surface* screen = SDL_GetVideoSurface();
  const auto red_drawn = [screen](ZKSprite& s) {
    fill(screen, 0);
    s.draw();
    return colour_of(screen, read_pixel(screen, 1, 1)).r;
  };
  const Uint8 old_red = red_drawn(before), new_red = red_drawn(after);
  EXPECT_EQ(red_drawn(again), old_red);
  EXPECT_LT(new_red, old_red);
}

// A sheet whose file is gone by the time the video mode changes is re-cut
// from the image as it was loaded, converted to the new format: the sprite
// keeps its frames, with the colours the old format gave them.
TEST_P(SheetSharing, ASheetWhoseFileIsGoneIsReCutFromTheImageAsLoaded) {
  Display display(GetParam());
  const std::string path =
      write_bmp("gone.bmp", 12, 10, [](int x, int y) { return sheet_colour(x, y, 0); });
  ZKSprite sprite(ZKSheet::load(path.c_str()), 2, 2);
  ASSERT_TRUE(sprite.is_loaded());
  sprite.set_currentFrame(3);  // the cell at (6, 5); no key, so a plain surface
  SDL_Surface* old_frame = zk::SpriteAccess::shown_surface(sprite);
  ASSERT_TRUE(old_frame);
  // Its pixels as the old format had them (conversions here go pixel by pixel).
  const zk::SurfacePtr old_cell(SDL_ConvertSurface(old_frame, old_frame->format, SDL_SWSURFACE));
  ASSERT_TRUE(old_cell);
  ASSERT_EQ(std::remove(path.c_str()), 0);
  const int bpp = SDL_GetVideoSurface()->format->BitsPerPixel;
  ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp == 32 ? 16 : 32, 0));
  sprite.create_frames(2, 2);
  ASSERT_TRUE(sprite.is_loaded());
  EXPECT_EQ(sprite.get_currentFrame(), 3u);
  SDL_Surface* frame = zk::SpriteAccess::shown_surface(sprite);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->format->BitsPerPixel, SDL_GetVideoSurface()->format->BitsPerPixel);
  const zk::SurfacePtr expected = zk::convert_to_display(old_cell.get());
  ASSERT_TRUE(expected);
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW; ++x)
      ASSERT_EQ(read_pixel(frame, x, y), read_pixel(expected.get(), x, y)) << "at " << x << ", " << y;
}

// Loading a sheet: null with SDL's error set when the file is missing, not a
// BMP, or no video mode is set; its size otherwise.
TEST(SheetLoad, SaysWhyItFails) {
  const std::string bmp = write_bmp("sized.bmp", 7, 3, [](int, int) { return Rgb{1, 2, 3}; });
  const std::string text = temp_dir() + "/not-a-bmp.bmp";
  std::ofstream(text) << "hello";
  struct Case {
    const char* name;
    std::string path;
    bool video;
    bool loads;
    const char* error;  // part of SDL_GetError() when it fails
  };
  const Case cases[] = {
      {"a BMP", bmp, true, true, ""},
      {"a missing file", temp_dir() + "/missing.bmp", true, false, "missing.bmp"},
      {"not a BMP", text, true, false, ""},
      {"no video mode", bmp, false, false, "no video mode is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Display> display;
    if (c.video) display = std::make_unique<Display>(32);
    SDL_ClearError();
    const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(c.path.c_str());
    EXPECT_EQ(sheet != nullptr, c.loads);
    if (sheet) {
      EXPECT_EQ(sheet->width(), 7);
      EXPECT_EQ(sheet->height(), 3);
    } else {
      EXPECT_NE(std::string(SDL_GetError()), "");
      EXPECT_NE(std::string(SDL_GetError()).find(c.error), std::string::npos) << SDL_GetError();
      EXPECT_FALSE(ZKSprite(sheet, 1, 1).is_loaded());
    }
  }
}

// The engine decodes a file as SDL decodes it, by SDL_RWFromFile: pixel data
// offsets of -16 (as SDL computes them) and far past the end load exactly
// when SDL's own loader loads them.
TEST_P(SheetSharing, FilesAreDecodedAsSdlDecodesThem) {
  Display display(GetParam());
  for (const Uint32 offset : {0xFFFFFFF0u, 0x7FFFFFF0u}) {
    SCOPED_TRACE("pixel data at " + std::to_string(offset));
    const std::string path = write_bmp("offset.bmp", 5, 3, [](int x, int y) {
      return Rgb{Uint8(40 * x), Uint8(60 * y), 200};
    });
    std::string bytes = read_bytes(path);
    ASSERT_GT(bytes.size(), 14u);
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<char>(offset >> (8 * i) & 0xFF);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    zk::SurfacePtr by_sdl(SDL_LoadBMP(path.c_str()));
    ZKSprite sprite(path.c_str(), 1);
    EXPECT_EQ(sprite.is_loaded(), by_sdl != nullptr);
    EXPECT_EQ(ZKSheet::load(path.c_str()) != nullptr, by_sdl != nullptr);
  }
}

}  // namespace
