// Proportional bitmap font: 256 glyphs of 16 x 16 pixels laid out in a
// 16 x 16 grid on one sheet image, each character code advancing the pen by
// its own width from a 256-byte table.
#pragma once
#include <SDL.h>

#include "ZKSurface.h"

class ZKFont {
 public:
  // Loads the glyph sheet (a BMP; the glyph of code c is the cell at
  // x = (c % 16) * 16, y = (c / 16) * 16) in the display surface's format,
  // black transparent, and the width table: a headerless file whose byte c is
  // the advance of code c in pixels; bytes after the 256th are ignored. A
  // table that cannot be read in full (missing, unreadable, shorter than 256
  // bytes) gives every code an advance of 16. A video mode must be set first;
  // without one, or when the sheet cannot be loaded, the font keeps its
  // advances but draws nothing (see is_loaded). Null paths count as missing.
  ZKFont(const char* image_path, const char* widths_path);
  ~ZKFont();  // frees the glyph sheet; destroy the font before SDL_Quit
  // Moving leaves the source without a glyph sheet: it draws nothing and
  // frees nothing. Fonts are never copied.
  ZKFont(ZKFont&& other) noexcept = default;
  ZKFont& operator=(ZKFont&& other) noexcept = default;
  ZKFont(const ZKFont&) = delete;
  ZKFont& operator=(const ZKFont&) = delete;

  // Draws the bytes of `text` up to its terminating zero, the first glyph's
  // top-left corner at (x, y) pixels on `target`, and returns the pen's x in
  // pixels after the last glyph. Every byte, control bytes included, is drawn
  // as its own whole cell; there is no line breaking. The pen is held in
  // 16 bits like SDL_Rect: x and y are taken modulo 65536 as signed 16-bit
  // values, each advance wraps likewise, and the result is a signed 16-bit
  // value. Clipping to the target's clip rectangle moves the pen: a glyph
  // whose corner lies left of (above) the clip rectangle moves the pen's x (y)
  // to the clip edge, even when the glyph lies wholly outside, and the rest of
  // the text goes on from there; clipping on the right or bottom moves nothing.
  // Null `text` draws nothing and returns x (as a 16-bit value). A null
  // `target` or an unloaded sheet draws nothing and returns x advanced by
  // every character, with no clipping moves.
  int print_string(const char* text, int x, int y, SDL_Surface* target);
  // The same onto the display surface.
  int print_string(const char* text, int x, int y);
  // Draws n in decimal ("%d") onto the display surface, its top-left corner at
  // (x, y) pixels; returns what print_string returns.
  int print_integer(int n, int x, int y);

  // Whether the glyph sheet was loaded; when false nothing is ever drawn.
  bool is_loaded() const { return glyph_sheet != nullptr; }
  // The advance of code c in pixels.
  Uint8 advance(unsigned char c) const { return glyph_advance[c]; }

 private:
  Uint8 glyph_advance[256];     // pixels to move right after each code
  zk::SurfacePtr glyph_sheet;   // display format, black colour-keyed; may be null
};
