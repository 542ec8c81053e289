// The test kit's pixels: reading any surface's pixel values and writing BMP
// fixtures. Shared by the tests, the fuzzers and the benchmarks, so it uses
// SDL and the standard library only (no GoogleTest): callers report errors
// their own way. The reader is written apart from the sprite engine's own
// (ZKSprite.cpp), which the tests check: a fault there must not be repeated
// by what checks it.
#pragma once
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

// An 8-bit-per-channel colour.
struct Rgb {
  Uint8 r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The pixel value stored at `p`, `bytes` (1 to 4) bytes of a surface's
// memory in SDL's layout for the host's byte order. For loops that scan a
// locked surface themselves.
Uint32 pixel_value(const Uint8* p, int bytes);

// The pixel value at (x, y) of any surface (1 to 4 bytes per pixel), the
// surface locked for the read. 0 outside the surface, for a null surface,
// and for one without pixels after locking.
Uint32 read_pixel(SDL_Surface* s, int x, int y);

// Every pixel value of the surface, row by row (index y * w + x), read under
// one lock; all 0 when it has no pixels.
std::vector<Uint32> all_pixels(SDL_Surface* s);

// The colour a pixel value stands for in `s`'s format.
Rgb colour_of(SDL_Surface* s, Uint32 pixel);

// Writes a 24-bit BMP of w x h pixels coloured by `colour(x, y)` to `path`.
// False when SDL cannot make or save it; SDL_GetError() then says why.
bool save_bmp(const std::string& path, int w, int h, const std::function<Rgb(int x, int y)>& colour);

// The same written byte by byte, without SDL, every pixel of row y coloured
// `row_colour(y)`: for sizes SDL makes no surface of (65,536 rows or
// columns and up). False when the file cannot be written.
bool write_bmp_rows(const std::string& path, int w, int h, const std::function<Rgb(int y)>& row_colour);
