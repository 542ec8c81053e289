#include "ZKFont.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr int kCell = 16;              // glyph cell size in pixels
constexpr Uint8 kFallbackAdvance = 16;  // used when the width table is unreadable

// The pen is kept as Uint16 so that wrapping is plain modular arithmetic;
// these give it back as SDL_Rect's signed 16-bit coordinate without relying on
// implementation-defined narrowing.
Sint16 as_signed(Uint16 u) {
  return u < 0x8000u ? static_cast<Sint16>(u) : static_cast<Sint16>(static_cast<int>(u) - 0x10000);
}

}  // namespace

ZKFont::ZKFont(const char* image_path, const char* widths_path)
    : glyph_advance{}, glyph_sheet(zk::load_display_image(image_path)) {
  if (glyph_sheet) {
    // The sheet only loads with a video mode set, so the display exists here.
    SDL_Surface* display = SDL_GetVideoSurface();
    SDL_SetColorKey(glyph_sheet.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL,
                    SDL_MapRGB(display->format, 0, 0, 0));
  }

  std::ifstream widths;
  if (widths_path) widths.open(widths_path, std::ios::binary);
  // A closed stream fails the read too. Ending exactly at byte 256 sets no
  // failure; anything short of it does, and overrides what was read.
  widths.read(reinterpret_cast<char*>(glyph_advance), sizeof glyph_advance);
  if (!widths) std::fill(std::begin(glyph_advance), std::end(glyph_advance), kFallbackAdvance);
}

ZKFont::~ZKFont() = default;

int ZKFont::print_string(const char* text, int x, int y, SDL_Surface* target) {
  // Conversion to an unsigned type is modular, hence well-defined for any int.
  Uint16 pen_x = static_cast<Uint16>(x);
  Uint16 pen_y = static_cast<Uint16>(y);
  if (!text) return as_signed(pen_x);

  const bool drawing = glyph_sheet && target;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    if (drawing) {
      SDL_Rect source;
      source.x = static_cast<Sint16>((c % 16) * kCell);
      source.y = static_cast<Sint16>((c / 16) * kCell);
      source.w = source.h = kCell;
      SDL_Rect dest;
      dest.x = as_signed(pen_x);
      dest.y = as_signed(pen_y);
      dest.w = dest.h = kCell;
      SDL_UpperBlit(glyph_sheet.get(), &source, target, &dest);

      // The blit clips by moving the rectangle's corner to the clip rectangle's
      // left / top edge whenever it lies left of / above it, even when nothing
      // is left to draw; right and bottom clipping only shrink the size. The
      // pen follows that rule, applied here rather than read back from `dest`
      // so the text lands in the same place whichever SDL runtime is loaded.
      const SDL_Rect& clip = target->clip_rect;
      if (as_signed(pen_x) < clip.x) pen_x = static_cast<Uint16>(clip.x);
      if (as_signed(pen_y) < clip.y) pen_y = static_cast<Uint16>(clip.y);
    }
    pen_x = static_cast<Uint16>(pen_x + glyph_advance[c]);
  }
  return as_signed(pen_x);
}

int ZKFont::print_string(const char* text, int x, int y) {
  return print_string(text, x, y, SDL_GetVideoSurface());
}

int ZKFont::text_width(const char* text) const {
  if (!text || !*text) return 0;
  int width = kCell;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p[1]; ++p)
    width += glyph_advance[*p];
  return width;
}

int ZKFont::print_integer(int n, int x, int y) {
  char buffer[32];  // "%d" of any int fits with room to spare
  std::snprintf(buffer, sizeof buffer, "%d", n);
  return print_string(buffer, x, y);
}
