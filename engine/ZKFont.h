// Proportional bitmap font: 256 glyphs of 16 x 16 pixels laid out in a
// 16 x 16 grid on one sheet image, each character code advancing the pen by
// its own width from a 256-byte table.
#pragma once
#include <SDL.h>

#include "ZKSurface.h"

class ZKFont {
 public:
  // Loads the glyph sheet (code c's glyph in cell (c % 16, c / 16)), black
  // transparent, and the width table (byte c: code c's advance in pixels; 16
  // each when it cannot be read in full). Set the video mode first.
  ZKFont(const char* image_path, const char* widths_path);
  ~ZKFont();  // frees the glyph sheet; destroy the font before SDL_Quit
  // Moving leaves the source without a glyph sheet: it draws nothing and
  // frees nothing. Fonts are never copied.
  ZKFont(ZKFont&& other) noexcept = default;
  ZKFont& operator=(ZKFont&& other) noexcept = default;
  ZKFont(const ZKFont&) = delete;
  ZKFont& operator=(const ZKFont&) = delete;

  // Draws every byte of `text` as a whole cell, the first glyph's top-left
  // corner at (x, y) pixels on `target`, and returns the pen's x after the
  // last glyph, kept in 16 bits like SDL_Rect (docs/engine.md on the font).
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
  // The width in pixels of the cells print_string draws for `text` when
  // nothing clips it and the pen does not wrap: the advances of every code
  // but the last, plus the last one's 16-pixel cell. 0 for null or empty text.
  int text_width(const char* text) const;

 private:
  Uint8 glyph_advance[256];     // pixels to move right after each code
  zk::SurfacePtr glyph_sheet;   // display format, black colour-keyed; may be null
};
