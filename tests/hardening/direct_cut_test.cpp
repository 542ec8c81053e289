// Frames are cut straight into the display format, by copying the sheet's
// rows. They must be exactly what SDL's own conversion gives: a blank surface
// converted to the display format with the sheet cell blitted onto it. For
// hand-made sheets and every BMP Suite file that loads, at every depth, each
// frame has the pixel format, the surface flags (unkeyed and keyed) and every
// pixel value, spare bits included, of that reference frame, which are those of the cell of
// SDL's conversion of the whole sheet; and for the hand-made sheets also
// those of SDL's conversion of the cell alone. (Not for every corpus file:
// classic SDL and sdl12-compat convert some 32-bit files to 8 bpp otherwise
// whole than in parts; g/rgb32.bmp, 127 pixels wide, turns its green pixels
// red when converted whole. The sheet has always been converted whole.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Corpus.h"
#include "CutReference.h"
#include "DepthTest.h"
#include "Display.h"
#include "SpriteAccess.h"
#include "TestClock.h"
#include "ZKFrames.h"
#include "ZKSprite.h"
#include "ZKSurface.h"

namespace {

// The w x h cell at (x, y) of the image as decoded, copied into a surface of
// its own (same format and palette, rows of its own width), converted by SDL
// to the display format.
zk::SurfacePtr converted_cell(SDL_Surface* loaded, int x, int y, int w, int h) {
  const SDL_PixelFormat* f = loaded->format;
  zk::SurfacePtr cell(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask,
                                           f->Bmask, f->Amask));
  if (!cell) return nullptr;
  if (f->palette) SDL_SetColors(cell.get(), f->palette->colors, 0, f->palette->ncolors);
  if (!(loaded->flags & SDL_SRCALPHA)) SDL_SetAlpha(cell.get(), 0, SDL_ALPHA_OPAQUE);
  SDL_LockSurface(loaded);
  SDL_LockSurface(cell.get());
  for (int r = 0; r < h; ++r)
    std::memcpy(
        static_cast<Uint8*>(cell->pixels) + r * cell->pitch,
        static_cast<const Uint8*>(loaded->pixels) + (y + r) * loaded->pitch + x * f->BytesPerPixel,
        static_cast<size_t>(w) * f->BytesPerPixel);
  SDL_UnlockSurface(cell.get());
  SDL_UnlockSurface(loaded);
  zk::SurfacePtr converted(SDL_DisplayFormat(cell.get()));
  if (converted) zk::make_opaque_picture(converted.get());
  return converted;
}

::testing::AssertionResult same_format(const SDL_Surface* a, const SDL_Surface* b) {
  const SDL_PixelFormat *fa = a->format, *fb = b->format;
  if (fa->BitsPerPixel != fb->BitsPerPixel || fa->Rmask != fb->Rmask || fa->Gmask != fb->Gmask ||
      fa->Bmask != fb->Bmask || fa->Amask != fb->Amask || !fa->palette != !fb->palette)
    return ::testing::AssertionFailure() << "pixel formats differ";
  if (fa->palette) {
    if (fa->palette->ncolors != fb->palette->ncolors)
      return ::testing::AssertionFailure() << "palette sizes differ";
    for (int i = 0; i < fa->palette->ncolors; ++i) {
      const SDL_Color &ca = fa->palette->colors[i], &cb = fb->palette->colors[i];
      if (ca.r != cb.r || ca.g != cb.g || ca.b != cb.b)
        return ::testing::AssertionFailure() << "palette entry " << i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// Every pixel value of `got` equals the one of `want` at the same place,
// over the w x h pixels at the corner.
::testing::AssertionResult same_pixels(SDL_Surface* got, SDL_Surface* want, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (read_pixel(got, x, y) != read_pixel(want, x, y))
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": " << std::hex << read_pixel(got, x, y)
               << " instead of " << read_pixel(want, x, y);
  return ::testing::AssertionSuccess();
}

// Checks every frame of a sprite of `path` cut into columns x rows at
// construction, then re-cut into recut_columns x recut_rows (0: no re-cut),
// and then keyed black.
void check_cut(const std::string& path, unsigned int columns, unsigned int rows,
               unsigned int recut_columns, unsigned int recut_rows, bool against_cell_alone) {
  SCOPED_TRACE(path + " cut " + std::to_string(columns) + "x" + std::to_string(rows) +
               (recut_columns
                    ? " re-cut " + std::to_string(recut_columns) + "x" + std::to_string(recut_rows)
                    : std::string()));
  zk::SurfacePtr sheet = zk::load_display_image(path.c_str());
  ZKSprite sprite(path.c_str(), columns, rows);
  ASSERT_EQ(sprite.is_loaded(), sheet != nullptr);
  if (!sheet || !sprite.is_loaded()) return;
  zk::SurfacePtr loaded(SDL_LoadBMP(path.c_str()));
  ASSERT_TRUE(loaded);
  if (recut_columns) {
    sprite.create_frames(recut_columns, recut_rows);
    columns = recut_columns;
    rows = recut_rows;
  }
  const int w = sprite.get_width(), h = sprite.get_height();
  for (const bool keyed : {false, true}) {
    if (keyed) sprite.set_transparent_colour(0, 0, 0);
    for (unsigned int k = 0; k < sprite.get_frame_count(); ++k) {
      SCOPED_TRACE("frame " + std::to_string(k) + (keyed ? " keyed" : ""));
      const int x = int(k % columns) * w, y = int(k / columns) * h;
      zk::SurfacePtr want = converted_blank_frame(sheet.get(), x, y, w, h);
      ASSERT_TRUE(want);
      if (keyed)
        SDL_SetColorKey(want.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL,
                        SDL_MapRGB(SDL_GetVideoSurface()->format, 0, 0, 0));
      sprite.set_currentFrame(k);
      SDL_Surface* got = zk::SpriteAccess::shown_surface(sprite);
      ASSERT_TRUE(got);
      ASSERT_EQ(got->w, w);
      ASSERT_EQ(got->h, h);
      EXPECT_EQ(got->flags, want->flags);
      EXPECT_EQ(got->format->colorkey, want->format->colorkey);
      EXPECT_EQ(got->format->alpha, want->format->alpha);
      ASSERT_TRUE(same_format(got, want.get()));
      ASSERT_TRUE(same_pixels(got, want.get(), w, h));
      if (against_cell_alone && !keyed && x + w <= loaded->w && y + h <= loaded->h) {
        zk::SurfacePtr cell = converted_cell(loaded.get(), x, y, w, h);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(same_pixels(got, cell.get(), w, h)) << "against SDL's conversion of the cell";
      }
    }
  }
}

class DirectCut : public DepthTest {};

INSTANTIATE_TEST_SUITE_P(Depths, DirectCut, ::testing::ValuesIn(kDepths), depth_name);

// Hand-made sheets: colours across the range, black and near-black pixels,
// a spare column and row, and re-cuts whose cells reach past the sheet.
TEST_P(DirectCut, FramesAreThoseOfSdlsConversion) {
  const std::string path = write_bmp("direct.bmp", 3 * 7 + 1, 2 * 5 + 1, [](int x, int y) -> Rgb {
    if ((x + 2 * y) % 6 == 0) return {0, 0, 0};
    if ((x + y) % 9 == 0) return {1, 0, 1};
    return {Uint8(x * 37 + y), Uint8(255 - 11 * x), Uint8(y * 23)};
  });
  const struct {
    unsigned int columns, rows, recut_columns, recut_rows;
  } cases[] = {{1, 1, 0, 0}, {3, 2, 0, 0}, {3, 2, 1, 1}, {3, 2, 4, 3}, {2, 1, 7, 1}};
  for (const auto& c : cases)
    check_cut(path, c.columns, c.rows, c.recut_columns, c.recut_rows, true);
}

// Cells that start beyond y = 32767: a cell's corner stored in a blit
// rectangle's 16-bit signed coordinate would wrap, and such a frame would
// show pixels from the wrong place. (SDL makes no surface wider
// than 16383 pixels, so only rows can get there.) 1 x 60,000 pixels in 3
// rows of frames: the last starts at y = 40,000.
TEST_P(DirectCut, CellsBeyondTheSignedSixteenBitRangeAreCutWhereTheyStart) {
  const std::string path = write_bmp("tall.bmp", 1, 60000, [](int, int y) -> Rgb {
    return {Uint8(y / 20000 * 100 + 20), Uint8(y % 251), Uint8(y / 256 % 256)};
  });
  zk::SurfacePtr sheet = zk::load_display_image(path.c_str());
  ASSERT_TRUE(sheet);
  ZKSprite sprite(path.c_str(), 1, 3);
  ASSERT_EQ(sprite.get_frame_count(), 3u);
  for (unsigned int k = 0; k < 3; ++k) {
    sprite.set_currentFrame(k);
    SDL_Surface* frame = zk::SpriteAccess::shown_surface(sprite);
    ASSERT_TRUE(frame);
    for (int y : {0, 1, 9999, 19999})
      ASSERT_EQ(read_pixel(frame, 0, y), read_pixel(sheet.get(), 0, int(k) * 20000 + y))
          << "frame " << k << " y " << y;
  }
}

// Every corpus file that loads, cut as one frame and as a 3 x 2 grid.
TEST_P(DirectCut, CorpusFramesAreThoseOfSdlsConversion) {
  const std::vector<std::string> files = corpus::files();
  if (files.empty()) GTEST_SKIP() << "BMP Suite not found at " << corpus::kDir;
  for (const std::string& file : files) {
    if (file.rfind("b/", 0) == 0) continue;  // bad files: the corpus test's concern
    const std::string path = (corpus::kDir / file).string();
    check_cut(path, 1, 1, 0, 0, false);
    check_cut(path, 3, 2, 0, 0, false);
  }
}

}  // namespace
