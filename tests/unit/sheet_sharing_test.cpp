// Sprites of one sheet share the decoded sheet and the cut frames, and none
// can tell: every sprite draws, animates and collides exactly as a twin of it
// does, made from a private copy of the same file (another inode, so nothing
// is shared) and given the same calls.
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
#include "TestClock.h"
#include "ZKSharedSheet.h"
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

// A sprite made from a shared file and its twin, made from a private copy of
// the file's contents of that moment.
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
  Pair& make(const std::string& path, unsigned int columns, unsigned int rows) {
    Pair p;
    p.shared = std::make_unique<ZKSprite>(path.c_str(), columns, rows);
    const std::string bytes = read_bytes(path);
    p.twin = std::make_unique<ZKSprite>(bytes.empty() ? path.c_str() : private_copy(bytes).c_str(),
                                        columns, rows);
    pairs_.push_back(std::move(p));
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

 private:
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

const zk::FrameSet* frames_of(const ZKSprite& s) { return zk::SpriteAccess::frames(s); }

TEST_P(SheetSharing, SiblingsAreIndependent) {
  struct Case {
    const char* name;
    std::function<void(Lab&)> run;
  };
  const Case cases[] = {
      {"own colour keys",
       [](Lab& lab) {
         const std::string path = lab.write_sheet(0);
         Pair& a = lab.make(path, 2, 2);
         Pair& b = lab.make(path, 2, 2);
         Pair& c = lab.make(path, 2, 2);
         a.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         b.both([](ZKSprite& s) { s.set_transparent_colour(255, 0, 255); });
         lab.check("keys black, magenta and none");
         EXPECT_EQ(zk::SpriteAccess::sheet(*a.shared), zk::SpriteAccess::sheet(*c.shared));
         EXPECT_NE(frames_of(*a.shared), frames_of(*b.shared));
         EXPECT_NE(frames_of(*a.shared), frames_of(*c.shared));
       }},
      {"a key change after drawing",
       [](Lab& lab) {
         const std::string path = lab.write_sheet(0);
         Pair& a = lab.make(path, 2, 2);
         Pair& b = lab.make(path, 2, 2);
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
         const std::string path = lab.write_sheet(0);
         Pair& a = lab.make(path, 2, 2);
         Pair& b = lab.make(path, 2, 2);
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
      {"frame changes",
       [](Lab& lab) {
         const std::string path = lab.write_sheet(0);
         Pair& a = lab.make(path, 2, 2);
         Pair& b = lab.make(path, 2, 2);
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
         const std::string path = lab.write_sheet(0);
         for (int i = 0; i < 3; ++i)
           lab.make(path, 2, 2).both([](ZKSprite& s) {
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
      {"the file rewritten at another size",
       [](Lab& lab) {
         Pair& a = lab.make(lab.write_sheet(0), 2, 2);
         Pair& b = lab.make(lab.write_sheet(60, 2), 2, 2);
         for (Pair* p : {&a, &b}) p->both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_NE(zk::SpriteAccess::sheet(*a.shared), zk::SpriteAccess::sheet(*b.shared));
         lab.check("old and new contents");
       }},
      {"the file rewritten at the same size",
       [](Lab& lab) {
         Pair& a = lab.make(lab.write_sheet(0), 2, 2);
         const std::string path = lab.write_sheet(60);
         Pair& b = lab.make(path, 2, 2);
         // Just written, so its stamp is not settled: the bytes are compared.
         Pair& c = lab.make(path, 2, 2);
         EXPECT_NE(zk::SpriteAccess::sheet(*a.shared), zk::SpriteAccess::sheet(*b.shared));
         EXPECT_EQ(zk::SpriteAccess::sheet(*b.shared), zk::SpriteAccess::sheet(*c.shared));
         lab.check("old and new contents");
       }},
      {"the file removed",
       [](Lab& lab) {
         const std::string path = lab.write_sheet(0);
         lab.make(path, 2, 2).both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         std::remove(path.c_str());
         ZKSprite gone(path.c_str(), 2, 2);
         EXPECT_FALSE(gone.is_loaded());
         lab.check("the sibling made before the removal");
       }},
      {"the display's palette changed between two sprites",
       [](Lab& lab) {
         const std::string path = lab.write_sheet(0);
         Pair& a = lab.make(path, 2, 2);
         a.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         SDL_Surface* display = SDL_GetVideoSurface();
         if (!display->format->palette) return;  // only 8 bpp has one
         // The same colours in reverse order: every colour gets another index.
         std::vector<SDL_Color> reversed(display->format->palette->colors,
                                         display->format->palette->colors + 256);
         std::reverse(reversed.begin(), reversed.end());
         SDL_SetColors(display, reversed.data(), 0, 256);
         Pair& b = lab.make(path, 2, 2);
         b.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_NE(zk::SpriteAccess::sheet(*a.shared), zk::SpriteAccess::sheet(*b.shared));
         lab.check("one sprite from each palette");
       }},
      {"the video mode changed between two sprites",
       [](Lab& lab) {
         const std::string path = lab.write_sheet(0);
         Pair& a = lab.make(path, 2, 2);
         a.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         a.both([](ZKSprite& s) { s.draw(); });
         const int bpp = SDL_GetVideoSurface()->format->BitsPerPixel;
         ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp == 32 ? 16 : 32, 0));
         Pair& b = lab.make(path, 2, 2);
         b.both([](ZKSprite& s) { s.set_transparent_colour(0, 0, 0); });
         EXPECT_NE(zk::SpriteAccess::sheet(*a.shared), zk::SpriteAccess::sheet(*b.shared));
         lab.check("one sprite from each mode");
         a.both([](ZKSprite& s) { s.create_frames(2, 2); });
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
         // old one's address and format, the first sheet may serve again: a
         // fresh load would give the same pixels.)
         ASSERT_TRUE(SDL_SetVideoMode(320, 240, bpp, 0));
         lab.make(path, 2, 2);
         lab.check("a third sprite back at the first depth");
       }},
  };
  const size_t sheets = zk::live_sheets(), sets = zk::live_frame_sets();
  // With the kernel's fine stamps, and with stamps as coarse as some file
  // systems keep them, where a rewrite keeps its stamp and only the bytes
  // tell the contents apart.
  for (const long long step : {1LL, 1'000'000LL * 1'000'000'000LL}) {
    SCOPED_TRACE("stamps in steps of " + std::to_string(step) + " ns");
    zk::set_stamp_step_for_tests(step);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      {
        Lab lab(GetParam());
        c.run(lab);
      }
      EXPECT_EQ(zk::live_sheets(), sheets) << "a shared sheet outlived its sprites";
      EXPECT_EQ(zk::live_frame_sets(), sets) << "a frame set outlived its sprites";
    }
  }
  zk::set_stamp_step_for_tests(1);
}

// What is shared lives exactly as long as some sprite uses it.
TEST_P(SheetSharing, WhatIsSharedLivesAsLongAsASpriteUsesIt) {
  Display display(GetParam());
  const std::string path =
      write_bmp("lifetime.bmp", 12, 10, [](int x, int y) { return sheet_colour(x, y, 0); });
  const size_t sheets = zk::live_sheets(), sets = zk::live_frame_sets();
  auto a = std::make_unique<ZKSprite>(path.c_str(), 2, 2);
  a->set_transparent_colour(0, 0, 0);
  EXPECT_EQ(zk::live_sheets(), sheets + 1);
  EXPECT_EQ(zk::live_frame_sets(), sets) << "frames are found when first needed";
  a->draw();
  EXPECT_EQ(zk::live_frame_sets(), sets + 1);
  auto b = std::make_unique<ZKSprite>(path.c_str(), 2, 2);
  b->set_transparent_colour(0, 0, 0);
  b->draw();
  EXPECT_EQ(zk::live_sheets(), sheets + 1);
  EXPECT_EQ(zk::live_frame_sets(), sets + 1);
  EXPECT_EQ(zk::SpriteAccess::frames(*a), zk::SpriteAccess::frames(*b));
  // A frame is cut once, whichever sibling shows it first.
  a->set_currentFrame(2);
  b->set_currentFrame(2);
  EXPECT_EQ(zk::SpriteAccess::shown_surface(*b), zk::SpriteAccess::shown_surface(*a));
  b->set_transparent_colour(255, 0, 255);
  EXPECT_EQ(zk::live_frame_sets(), sets + 2);
  a.reset();
  EXPECT_EQ(zk::live_sheets(), sheets + 1);
  EXPECT_EQ(zk::live_frame_sets(), sets + 1) << "the black frames went with their last sprite";
  b->draw();
  b.reset();
  EXPECT_EQ(zk::live_sheets(), sheets);
  EXPECT_EQ(zk::live_frame_sets(), sets);
}

// The engine reads a file once for its stamp and bytes, and SDL decodes it
// from that same open file, as a stream from the path: a stream from memory
// would clamp a seek before the start or past the end where a file refuses
// it, and load pixels from wherever the seek ended. Pixel data offsets of
// -16 (as SDL computes them) and far past the end: the sprite loads exactly
// when SDL's own loader does.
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
  }
}

// A sprite of an already-loaded sheet reads nothing while the file's stamp is
// settled; a stamp changed within the clock's granularity of the read is not
// trusted, and the bytes are compared instead.
TEST(SheetStamp, SettlesOnlyWellAfterTheLastChange) {
  constexpr long long s = 1'000'000'000;
  const struct {
    long long mtime, ctime, read_start;
    bool settled;
  } cases[] = {
      {100 * s, 100 * s, 100 * s, false},                  // changed as it was read
      {100 * s, 100 * s, 100 * s + zk::kSettleNs, false},  // exactly the margin
      {100 * s, 100 * s, 100 * s + zk::kSettleNs + 1, true},
      {100 * s, 99 * s, 100 * s + zk::kSettleNs + 1, true},  // ctime before mtime
      {100 * s, 200 * s, 150 * s, false},                    // changed (ctime) after mtime
      {300 * s, 100 * s, 200 * s, false},                    // mtime set into the future
      {100 * s, 100 * s, 50 * s, false},                     // clock set back since
  };
  for (const auto& c : cases) {
    zk::FileStamp stamp;
    stamp.mtime_ns = c.mtime;
    stamp.ctime_ns = c.ctime;
    EXPECT_EQ(zk::stamp_settled(stamp, c.read_start), c.settled)
        << c.mtime << " " << c.ctime << " " << c.read_start;
  }
}

}  // namespace
