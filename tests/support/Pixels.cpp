/*
 * Turns surface memory into pixel values and colours, and colours into BMP files. Both surface
 * readers lock first, locate bytes through the pitch and decode with pixel_value, so one function
 * settles pixel width and byte order. The two writers share nothing: save_bmp fills a surface and
 * lets SDL encode it, while write_bmp_rows assembles the whole file in memory before opening it.
 */
#include "Pixels.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

Uint32 pixel_value(const Uint8* p, int bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      Uint16 v;
      // Copied rather than read through a Uint16 pointer, since `p` need not be aligned.
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      // Bytes 11 22 33 (hex) give 0x332211 on a little-endian host and 0x112233 on a big-endian
      // one.
      return SDL_BYTEORDER == SDL_LIL_ENDIAN
                 ? Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16
                 : Uint32(p[2]) | Uint32(p[1]) << 8 | Uint32(p[0]) << 16;
    default: {
      Uint32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

namespace {
// The first byte of pixel (x, y) of a locked surface with pixels.
const Uint8* pixel_address(const SDL_Surface* s, int x, int y) {
  // Rows are stepped by pitch, not width times pixel size, because a row may end in padding.
  return static_cast<const Uint8*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch +
         static_cast<std::size_t>(x) * s->format->BytesPerPixel;
}
}  // namespace

Uint32 read_pixel(SDL_Surface* s, int x, int y) {
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  // The lock comes before `pixels` is looked at: a run-length encoded surface has readable pixels
  // only while locked.
  SDL_LockSurface(s);
  const Uint32 v = s->pixels ? pixel_value(pixel_address(s, x, y), s->format->BytesPerPixel) : 0;
  SDL_UnlockSurface(s);
  return v;
}

std::vector<Uint32> all_pixels(SDL_Surface* s) {
  std::vector<Uint32> out(static_cast<std::size_t>(s->w) * s->h, 0);
  SDL_LockSurface(s);
  if (s->pixels) {
    const int bytes = s->format->BytesPerPixel;
    for (int y = 0; y < s->h; ++y) {
      const Uint8* row = pixel_address(s, 0, y);
      for (int x = 0; x < s->w; ++x)
        out[static_cast<std::size_t>(y) * s->w + x] = pixel_value(row + x * bytes, bytes);
    }
  }
  SDL_UnlockSurface(s);
  return out;
}

Rgb colour_of(SDL_Surface* s, Uint32 pixel) {
  Rgb c{};
  SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
  return c;
}

bool save_bmp(const std::string& path, int w, int h, const std::function<Rgb(int x, int y)>& colour) {
  // Red in each pixel's first byte, blue in its last (a little-endian host's
  // layout for these masks).
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
      SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0),
      &SDL_FreeSurface);
  if (!s) return false;
  for (int y = 0; y < h; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      row[x * 3 + 0] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
  return SDL_SaveBMP(s.get(), path.c_str()) == 0;
}

bool write_bmp_rows(const std::string& path, int w, int h, const std::function<Rgb(int y)>& row_colour) {
  // For w = 5 the 15 colour bytes round up to (15 + 3) / 4 * 4 = 16.
  const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;  // rows padded to 4 bytes
  const Uint32 data = static_cast<Uint32>(row * static_cast<std::size_t>(h));
  std::string bmp = "BM";
  // Emits the low byte first whatever the host's order, as BMP requires: put(54, 4) appends 36 00
  // 00 00 in hex.
  const auto put = [&bmp](Uint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  // 54 is the 14-byte file header plus the 40-byte info header.
  put(54 + data, 4);  // file size
  put(0, 4);
  put(54, 4);  // where the pixels start
  put(40, 4);  // BITMAPINFOHEADER
  put(static_cast<Uint32>(w), 4);
  put(static_cast<Uint32>(h), 4);  // positive: rows stored bottom-up
  put(1, 2);
  put(24, 2);
  put(0, 4);  // no compression
  put(data, 4);
  put(2835, 4);  // 72 dpi
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // Counts down so that the bottom row is written first, matching the positive height above.
  for (int y = h - 1; y >= 0; --y) {
    const Rgb c = row_colour(y);
    for (int x = 0; x < w; ++x) {
      bmp.push_back(static_cast<char>(c.b));
      bmp.push_back(static_cast<char>(c.g));
      bmp.push_back(static_cast<char>(c.r));
    }
    // Fills the row up to its padded length: one zero byte for w = 5, none for w = 4.
    bmp.append(row - static_cast<std::size_t>(w) * 3, '\0');
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
  if (f) std::fclose(f);
  return ok;
}
