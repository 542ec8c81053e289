// Every image of the BMP Suite corpus (good, questionable and bad files)
// loaded each way the engines load an image: as a one-frame sprite, as a
// 3 x 2 sprite grid and as a glyph sheet, at every display depth.
//
// Nothing may crash or trip a sanitizer. A good file loads, and every frame
// and glyph cell holds exactly the pixels SDL's own loader gives for that
// cell. A file that does not load leaves a sprite or font that draws nothing
// and collides with nothing, whatever is asked of it afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Corpus.h"
#include "Display.h"
#include "TestClock.h"
#include "ZKFont.h"
#include "ZKSprite.h"
#include "ZKSurface.h"

namespace fs = std::filesystem;

namespace {

const fs::path& kCorpus = corpus::kDir;

// Which SDL 1.2 implementation the process runs on: classic 1.2.15, or
// sdl12-compat (which reports 1.2.50 and up) wrapping SDL2's loader.
bool on_sdl12_compat() { return SDL_Linked_Version()->patch >= 50; }

// Good files that SDL's own BMP loader refuses. That is a limit of the
// library, not of the engines, so these must fail cleanly like any other
// unreadable file; the test also fails if SDL's loader starts or stops
// reading one of them, so that the list stays true.
//   classic SDL 1.2.15:   g/pal4rle.bmp, g/pal8rle.bmp: RLE4 and RLE8
//                         compression ("Compressed BMP files not supported").
//   sdl12-compat 1.2.60:  g/rgb32bf.bmp: 32-bit bitfields R 0xff000000,
//                         G 0x00000ff0, B 0x00ff0000, which match no SDL2
//                         pixel format ("Unknown pixel format").
bool good_file_beyond_sdl(const std::string& file) {
  if (on_sdl12_compat()) return file == "g/rgb32bf.bmp";
  return file == "g/pal4rle.bmp" || file == "g/pal8rle.bmp";
}


// A display-format surface of w x h pixels (with the display's palette at
// 8 bpp) and no colour key, filled with `backdrop`, to draw frames onto.
zk::SurfacePtr canvas(int w, int h) {
  zk::SurfacePtr plain(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF, 0xFF00, 0xFF0000, 0));
  if (!plain) return nullptr;
  return zk::SurfacePtr(SDL_DisplayFormat(plain.get()));
}

// Magenta: what a canvas holds where nothing was drawn.
Uint32 backdrop(SDL_Surface* s) { return SDL_MapRGB(s->format, 255, 0, 255); }

// Black in the display format: the transparent colour of sprites and glyphs.
Uint32 black() { return SDL_MapRGB(SDL_GetVideoSurface()->format, 0, 0, 0); }

// The bits of a pixel value that carry colour: all of them at 8 bpp (a
// palette index), the channel masks otherwise. Bits outside them are not
// part of the picture, and a blit need not copy them.
Uint32 colour_bits(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 1 ? 0xFFu : f->Rmask | f->Gmask | f->Bmask;
}

// Whether `got` holds, at its top-left corner, the w x h cell of `ref` whose
// corner is at (ox, oy): the same colour bits in every pixel. Where the cell
// reaches past ref's edge, and where `keyed` and ref's pixel is black, got
// must still show its backdrop.
::testing::AssertionResult holds_cell(SDL_Surface* got, SDL_Surface* ref, int ox, int oy, int w,
                                      int h, bool keyed) {
  const Uint32 empty = backdrop(got), key = black(), bits = colour_bits(got);
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside = ox + x < ref->w && oy + y < ref->h;
      Uint32 want = inside ? read_pixel(ref, ox + x, oy + y) & bits : empty;
      if (inside && keyed && want == key) want = empty;
      const Uint32 have = read_pixel(got, x, y) & bits;
      if (have != want && wrong++ == 0)
        first << " first at (" << x << ", " << y << "): 0x" << std::hex << have << " instead of 0x"
              << want << std::dec;
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " of " << w * h << " pixels differ from "
                                       << (keyed ? "the keyed " : "the ") << w << "x" << h
                                       << " cell at (" << ox << ", " << oy << ")," << first.str();
}

// Whether every pixel of `s` still shows its backdrop.
::testing::AssertionResult untouched(SDL_Surface* s) {
  const Uint32 empty = backdrop(s);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (read_pixel(s, x, y) != empty)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") was drawn";
  return ::testing::AssertionSuccess();
}

// Whether some pixel of the cell is not black, i.e. opaque once black is the
// transparent colour.
bool cell_has_opaque_pixel(SDL_Surface* ref, int ox, int oy, int w, int h) {
  const Uint32 key = black(), bits = colour_bits(ref);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((read_pixel(ref, ox + x, oy + y) & bits) != key) return true;
  return false;
}

// A fully opaque white block to collide with, placed at (0, 0).
std::unique_ptr<ZKSprite> opaque_block(int w, int h) {
  const std::string path = write_bmp("block" + std::to_string(w) + "x" + std::to_string(h) + ".bmp",
                                     w, h, [](int, int) { return Rgb{255, 255, 255}; });
  auto block = std::make_unique<ZKSprite>(path.c_str(), 1);
  block->set_transparent_colour(0, 0, 0);
  block->set_world_position(0, 0);
  return block;
}

class CorpusFile : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    test_clock::set(1000);
    path_ = (kCorpus / GetParam()).string();
    good_ = GetParam().rfind("g/", 0) == 0;
  }

  // The file as SDL's own loader reads it, in the current display format;
  // null when SDL refuses it.
  zk::SurfacePtr sdl_reference() const {
    zk::SurfacePtr loaded(SDL_LoadBMP(path_.c_str()));
    if (!loaded) return nullptr;
    return zk::SurfacePtr(SDL_DisplayFormat(loaded.get()));
  }

  // A sprite that did not load: it shows nothing wherever and however it is
  // drawn, animated or keyed, and collides with nothing either way round.
  void expect_inert(ZKSprite& sprite) {
    EXPECT_FALSE(sprite.is_loaded());
    EXPECT_EQ(sprite.get_frame_count(), 0u);
    SDL_Surface* screen = SDL_GetVideoSurface();
    fill(screen, backdrop(screen));
    zk::SurfacePtr target = canvas(64, 64);
    ASSERT_TRUE(target);
    fill(target.get(), backdrop(target.get()));

    sprite.draw_onto(target.get());
    sprite.set_transparent_colour(0, 0, 0);
    sprite.set_currentFrame(3);
    sprite.draw_onto(target.get());
    sprite.set_animation_subset(0, 5);
    sprite.set_auto_animate(1);
    sprite.set_auto_move(1);
    sprite.set_velocities(1, 1);
    for (int i = 0; i < 4; ++i) {
      test_clock::advance(2);
      sprite.update_everything();
    }
    sprite.set_auto_destruct(0, 5, 1, 2);
    for (int i = 0; i < 4; ++i) {
      test_clock::advance(2);
      sprite.update_everything(-3, -3);
    }
    sprite.make_visible();
    sprite.set_world_position(0, 0);
    sprite.map_world_to_screen();
    sprite.draw_onto(target.get());
    sprite.draw();
    EXPECT_TRUE(untouched(target.get())) << "an unloaded sprite drew onto a surface";
    EXPECT_TRUE(untouched(screen)) << "an unloaded sprite drew onto the display";
    EXPECT_EQ(sprite.get_pixel_32(0, 0), sprite.get_colour_key());

    std::unique_ptr<ZKSprite> block = opaque_block(16, 16);
    for (const auto& [a, b] : {std::pair<ZKSprite*, ZKSprite*>{&sprite, block.get()},
                               std::pair<ZKSprite*, ZKSprite*>{block.get(), &sprite}}) {
      EXPECT_FALSE(a->bb_collision(b));
      EXPECT_FALSE(a->bb_80_collision(b));
      EXPECT_FALSE(a->pp_collision(b));
      EXPECT_FALSE(a->pp_slow_collision(b));
    }
  }

  // A sprite that loaded, cut `columns` x `rows` from `ref`: each frame drawn
  // opaque and then keyed is its cell as SDL converts it, and it collides
  // with an opaque block over it exactly when the cell has an opaque pixel.
  void expect_cells(ZKSprite& sprite, SDL_Surface* ref, int columns, int rows, bool compare) {
    ASSERT_TRUE(sprite.is_loaded());
    ASSERT_EQ(sprite.get_frame_count(), unsigned(columns * rows));
    const int w = ref->w / columns, h = ref->h / rows;
    ASSERT_EQ(sprite.get_width(), w);
    ASSERT_EQ(sprite.get_height(), h);
    zk::SurfacePtr target = canvas(w, h);
    ASSERT_TRUE(target);
    std::unique_ptr<ZKSprite> block = opaque_block(w, h);
    // The slow pixel test locks the frame for every pixel it reads, so it is
    // compared with the fast one over small overlaps only.
    std::unique_ptr<ZKSprite> probe = opaque_block(8, 8);
    for (bool keyed : {false, true}) {
      if (keyed) sprite.set_transparent_colour(0, 0, 0);
      for (int k = 0; k < columns * rows; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k) + (keyed ? ", black transparent" : ""));
        const int ox = (k % columns) * w, oy = (k / columns) * h;
        fill(target.get(), backdrop(target.get()));
        sprite.set_currentFrame(unsigned(k));
        sprite.draw_onto(target.get());
        if (compare) {
          EXPECT_TRUE(holds_cell(target.get(), ref, ox, oy, w, h, keyed));
        }
        if (!keyed) continue;
        const bool opaque = cell_has_opaque_pixel(ref, ox, oy, w, h);
        if (compare) {
          EXPECT_EQ(sprite.pp_collision(block.get()), opaque);
          EXPECT_EQ(block->pp_collision(&sprite), opaque);
        }
        for (const auto& [px, py] : {std::pair<int, int>{0, 0}, {w / 2 - 4, h / 2 - 4}, {w - 1, h - 1}}) {
          probe->set_world_position(px, py);
          EXPECT_EQ(sprite.pp_slow_collision(probe.get()), sprite.pp_collision(probe.get()))
              << "probe at (" << px << ", " << py << ")";
        }
        EXPECT_TRUE(sprite.bb_collision(block.get()));
      }
    }
  }

  // A glyph sheet that loaded from `ref`: every one of the 255 drawable codes
  // shows its cell with black transparent, cut off where the sheet ends.
  void expect_glyphs(ZKFont& font, SDL_Surface* ref) {
    ASSERT_TRUE(font.is_loaded());
    zk::SurfacePtr target = canvas(16, 16);
    ASSERT_TRUE(target);
    for (int c = 1; c < 256; ++c) {
      const char text[2] = {static_cast<char>(c), 0};
      fill(target.get(), backdrop(target.get()));
      font.print_string(text, 0, 0, target.get());
      ASSERT_TRUE(holds_cell(target.get(), ref, (c % 16) * 16, (c / 16) * 16, 16, 16, true))
          << "glyph " << c;
    }
  }

  static constexpr unsigned kScreenW = 320, kScreenH = 240;
  std::string path_;
  bool good_ = false;
};

TEST_P(CorpusFile, LoadsCorrectlyOrFailsCleanlyAtEveryDepth) {
  for (int bpp : kDepths) {
    SCOPED_TRACE(std::to_string(bpp) + " bpp");
    Display display(bpp, kScreenW, kScreenH);
    ASSERT_TRUE(display.screen());

    const zk::SurfacePtr ref = sdl_reference();
    const bool sdl_reads = ref != nullptr;
    if (good_) {
      ASSERT_EQ(sdl_reads, !good_file_beyond_sdl(GetParam()))
          << "SDL's own loader " << (sdl_reads ? "now reads" : "refuses") << " this good file ("
          << SDL_GetError() << "); the list of SDL's limits above needs updating";
    }
    // A good file that SDL reads must load. A questionable or bad one may
    // also be refused when SDL's reading of it is unusable (a format it
    // cannot convert); the engines never load a file SDL refuses. Pixels are
    // compared for good files only: what SDL makes of a questionable or bad
    // file need not even be the same from one load to the next.
    const bool must_load = good_ && sdl_reads;
    const bool compare = good_;

    ZKSprite single(path_.c_str(), 1);
    if (single.is_loaded()) {
      SCOPED_TRACE("one frame");
      ASSERT_TRUE(sdl_reads) << "loaded a file SDL's own loader refuses";
      expect_cells(single, ref.get(), 1, 1, compare);
    } else {
      SCOPED_TRACE("one frame, not loaded");
      EXPECT_FALSE(must_load) << "a good file did not load";
      expect_inert(single);
    }

    ZKSprite grid(path_.c_str(), 3, 2);
    const bool grid_fits = sdl_reads && ref->w >= 3 && ref->h >= 2;
    if (grid.is_loaded()) {
      SCOPED_TRACE("3 x 2 grid");
      ASSERT_TRUE(grid_fits) << "cut a grid from a file SDL refuses or that is too small";
      expect_cells(grid, ref.get(), 3, 2, compare);
    } else {
      SCOPED_TRACE("3 x 2 grid, not loaded");
      EXPECT_FALSE(must_load && grid_fits) << "a good file did not load as a grid";
      expect_inert(grid);
    }

    // No width table: every advance falls back to 16 pixels.
    ZKFont font(path_.c_str(), (kCorpus / "no-such-widths.dat").c_str());
    if (font.is_loaded()) {
      SCOPED_TRACE("glyph sheet");
      ASSERT_TRUE(sdl_reads) << "loaded a file SDL's own loader refuses";
      if (compare) expect_glyphs(font, ref.get());
    } else {
      SCOPED_TRACE("glyph sheet, not loaded");
      EXPECT_FALSE(must_load) << "a good file did not load as a glyph sheet";
      zk::SurfacePtr target = canvas(80, 16);
      ASSERT_TRUE(target);
      fill(target.get(), backdrop(target.get()));
      EXPECT_EQ(font.print_string("0123", 3, 0, target.get()), 3 + 4 * 16);
      EXPECT_EQ(font.print_integer(-42, 0, 0), 3 * 16);
      EXPECT_TRUE(untouched(target.get())) << "a font without a sheet drew";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, CorpusFile, ::testing::ValuesIn(corpus::files()),
                         [](const auto& info) { return corpus::test_name(info.param); });
// Without the corpus there is nothing to instantiate; CorpusFolder says why.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFile);

// A checkout without the corpus beside it (a bare clone elsewhere) cannot run
// the corpus cases; that is reported as a skip with the reason rather than
// as a fault of the engine. A corpus that is there must have all three folders.
TEST(CorpusFolder, IsPresent) {
  if (!fs::is_directory(kCorpus))
    GTEST_SKIP() << "BMP Suite is not at " << kCorpus
                 << " (configure with -DVOLAMO_BMPSUITE_DIR=<folder> to point at it)";
  for (const char* folder : corpus::kFolders) {
    int count = 0;
    for (const std::string& file : corpus::files()) count += file.rfind(folder, 0) == 0;
    EXPECT_GT(count, 0) << "no BMP Suite images in " << (kCorpus / folder)
                        << " (folders g/, q/ and b/ of .bmp files are expected)";
  }
}

}  // namespace
