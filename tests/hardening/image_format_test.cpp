// Image files in formats the project's own fixtures never use (SDL_SaveBMP
// writes 24-bit files only): 16-bit 5-6-5 bitfields and 32-bit pixels with
// alpha. Their
// black pixels must be transparent and everything else drawn and solid, on
// every display depth and both SDL 1.2 runtimes, in sprites and glyph sheets
// alike, because both load through the same conversion.
//
// These once went wrong. On sdl12-compat a 32-bit file with alpha came out of
// the conversion with SDL's per-surface alpha flag still set, and on an 8-bit
// display its frames then showed nothing. Converted for a 32-bit display,
// the 5-6-5 file on sdl12-compat and the A-R-G-B file on classic SDL kept set
// bits in the pixels' unused byte, so black no longer matched the colour key:
// it was drawn, and counted in pixel-exact collisions.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Display.h"
#include "TestClock.h"
#include "ZKFont.h"
#include "ZKSprite.h"
#include "ZKSurface.h"

namespace {

constexpr int kWidth = 32, kHeight = 16;  // pixels; glyph code 1 is the right half

// Black background with coloured dots in a pattern that differs in every
// 16 x 16 half, so a glyph shows its own cell.
Rgb fixture_colour(int x, int y) {
  constexpr Rgb kColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  if ((x * 7 + y * 3) % 5 != 0) return {0, 0, 0};
  return kColours[(x + 2 * y) % 4];
}
bool is_black(const Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

void put_le(std::vector<Uint8>& out, Uint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<Uint8>(v >> (8 * i)));
}

// The file formats: 16-bit 5-6-5 bitfields with the common 40-byte header,
// and 32-bit pixels with an alpha channel (every alpha byte opaque) and a
// version 4 header, in two byte orders: alpha-blue-green-red (red mask
// 0xFF) and alpha-red-green-blue (red mask 0xFF0000, the order of a 32-bit
// display, so that classic SDL converts it by copying all four bytes).
enum class FileFormat { k565, kAbgr32, kArgb32 };

const char* format_name(FileFormat f) {
  switch (f) {
    case FileFormat::k565: return "Rgb565";
    case FileFormat::kAbgr32: return "Abgr32";
    default: return "Argb32";
  }
}
void PrintTo(FileFormat f, std::ostream* os) { *os << format_name(f); }  // not its bytes

// Writes a bottom-up BMP of the fixture by hand.
std::string write_raw_bmp(FileFormat format) {
  const bool rgba = format != FileFormat::k565;
  const int red_shift = format == FileFormat::kArgb32 ? 16 : 0;  // blue's is 16 - red_shift
  const int bytes = rgba ? 4 : 2;
  const int row = (kWidth * bytes + 3) / 4 * 4;
  const int info = rgba ? 108 : 40;
  const int offset = 14 + info + (rgba ? 0 : 12);  // a 40-byte header has its masks after it
  std::vector<Uint8> out;
  out.push_back('B');
  out.push_back('M');
  put_le(out, Uint32(offset + row * kHeight), 4);
  put_le(out, 0, 4);
  put_le(out, Uint32(offset), 4);
  put_le(out, Uint32(info), 4);
  put_le(out, kWidth, 4);
  put_le(out, kHeight, 4);
  put_le(out, 1, 2);
  put_le(out, Uint32(bytes * 8), 2);
  put_le(out, 3, 4);  // BI_BITFIELDS
  put_le(out, Uint32(row * kHeight), 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  if (rgba) {
    for (Uint32 mask : {0xFFu << red_shift, 0xFF00u, 0xFFu << (16 - red_shift), 0xFF000000u})
      put_le(out, mask, 4);
    put_le(out, 0x73524742, 4);                    // colour space "sRGB"
    for (int i = 0; i < 36 + 12; ++i) out.push_back(0);  // end points and gamma, unused
  } else {
    for (Uint32 mask : {0xF800u, 0x07E0u, 0x001Fu}) put_le(out, mask, 4);
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = fixture_colour(x, y);
      if (rgba)
        put_le(out,
               0xFF000000u | Uint32(c.r) << red_shift | Uint32(c.g) << 8 |
                   Uint32(c.b) << (16 - red_shift),
               4);
      else
        put_le(out, Uint32(c.r >> 3) << 11 | Uint32(c.g >> 2) << 5 | Uint32(c.b >> 3), 2);
    }
    while (out.size() - start < size_t(row)) out.push_back(0);
  }
  const std::string path = temp_dir() + "/" + format_name(format) + ".bmp";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size())
    ADD_FAILURE() << "cannot write " << path;
  if (f) std::fclose(f);
  return path;
}

zk::SurfacePtr canvas(int w, int h) {
  zk::SurfacePtr plain(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF, 0xFF00, 0xFF0000, 0));
  return zk::SurfacePtr(plain ? SDL_DisplayFormat(plain.get()) : nullptr);
}

// Whether `got` shows, from its corner, the fixture's cell at (ox, 0): the
// backdrop where the file is black, and elsewhere a pixel that is neither
// the backdrop nor black.
::testing::AssertionResult shows_fixture(SDL_Surface* got, Uint32 backdrop, int ox, int w) {
  const Uint32 black = SDL_MapRGB(got->format, 0, 0, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < w; ++x) {
      const Uint32 v = read_pixel(got, x, y);
      if (is_black(fixture_colour(ox + x, y)) ? v != backdrop : v == backdrop || v == black)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is 0x" << std::hex << v << " where the file is "
               << (is_black(fixture_colour(ox + x, y)) ? "black" : "coloured");
    }
  }
  return ::testing::AssertionSuccess();
}

class ImageFormat : public ::testing::TestWithParam<std::tuple<FileFormat, int>> {
 protected:
  void SetUp() override { test_clock::set(1000); }
  FileFormat format() const { return std::get<0>(GetParam()); }
  Display display{std::get<1>(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(Files, ImageFormat,
                         ::testing::Combine(::testing::Values(FileFormat::k565, FileFormat::kAbgr32,
                                                              FileFormat::kArgb32),
                                            ::testing::ValuesIn(kDepths)),
                         [](const auto& info) {
                           return std::string(format_name(std::get<0>(info.param))) + "At" +
                                  std::to_string(std::get<1>(info.param)) + "bpp";
                         });

TEST_P(ImageFormat, BlackIsTransparentAndEverythingElseSolid) {
  ASSERT_TRUE(display.screen());
  // SDL's own conversion of red-green-blue ordered 32-bit pixels for an
  // 8-bit display gives every pixel one colour, in classic SDL and
  // sdl12-compat alike; the corpus test checks that the engines give
  // exactly what SDL gives there.
  if (format() == FileFormat::kArgb32 && display.bytes_per_pixel() == 1)
    GTEST_SKIP() << "SDL converts 32-bit A-R-G-B pixels for an 8-bit display to a single colour";
  const std::string path = write_raw_bmp(format());
  zk::SurfacePtr target = canvas(kWidth, kHeight);
  ASSERT_TRUE(target);
  const Uint32 backdrop = SDL_MapRGB(target->format, 255, 0, 255);

  ZKSprite sprite(path.c_str(), 1);
  ASSERT_TRUE(sprite.is_loaded());
  sprite.set_transparent_colour(0, 0, 0);
  fill(target.get(), backdrop);
  sprite.draw_onto(target.get());
  EXPECT_TRUE(shows_fixture(target.get(), backdrop, 0, kWidth)) << "sprite";

  // A one-pixel solid probe collides exactly with the coloured pixels.
  const std::string dot = write_bmp("dot.bmp", 1, 1, [](int, int) { return Rgb{255, 255, 255}; });
  ZKSprite probe(dot.c_str(), 1);
  probe.set_transparent_colour(0, 0, 0);
  sprite.set_world_position(0, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      probe.set_world_position(x, y);
      ASSERT_EQ(sprite.pp_collision(&probe), !is_black(fixture_colour(x, y)))
          << "pixel-exact collision at (" << x << ", " << y << ")";
    }
  }

  ZKFont font(path.c_str(), nullptr);
  ASSERT_TRUE(font.is_loaded());
  fill(target.get(), backdrop);
  font.print_string("\x01", 0, 0, target.get());
  EXPECT_TRUE(shows_fixture(target.get(), backdrop, 16, 16)) << "glyph";
}

}  // namespace
