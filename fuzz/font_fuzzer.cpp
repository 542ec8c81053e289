// Builds a ZKFont from a fixture glyph sheet and a width table taken from the
// input (full, short, long, missing), then draws strings decoded from the
// input (0 to thousands of bytes, every byte value, long repeats that wrap
// the 16-bit pen many times) at positions far outside the target, onto the
// display, smaller surfaces in the display format, a surface of another
// format and no surface at all, each with a clip rectangle from the input.
// Checked after each call:
//   - the advances are the table's first 256 bytes, or 16 for every code
//     when the table cannot be read in full;
//   - the returned x follows the 16-bit pen: x and y taken modulo 65536,
//     each advance wrapping, a corner left of (above) the clip rectangle
//     pulling the pen to its edge; no pulls without a target or a sheet;
//   - on targets in the display format the result is exactly the glyph
//     cells composed in order at the pen positions, black left out, inside
//     the clip rectangle; on other targets only pixels inside those cells
//     change; no other surface changes.
#include <SDL.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ZKFont.h"

namespace {

constexpr int kDisplayW = 96, kDisplayH = 72;
constexpr int kMaxCalls = 48;
constexpr size_t kMaxTextPerInput = 24000;  // bytes drawn per input, to keep runs short

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Glyph art: a pattern that differs from cell to cell, with white, orange,
// a near-black (transparent only where the format maps it onto black, as at
// 16 bpp) and black.
fuzz::Rgb glyph_colour(int x, int y) {
  Uint32 h = (static_cast<Uint32>(y) * 977u + static_cast<Uint32>(x) * 131u + 7u) * 2246822519u;
  h ^= h >> 13;
  switch ((h >> 7) % 6) {
    case 0: return {255, 255, 255};
    case 1: return {255, 150, 0};
    case 2: return {4, 4, 4};
    default: return {0, 0, 0};
  }
}

struct Sheet {
  std::string path;
  bool loads;
};
std::vector<Sheet> g_sheets;

// The sheet as the engine converts it, for the current display format.
struct Reference {
  int w = 0, h = 0;
  std::vector<Uint32> pixels;
};

const Reference& reference(unsigned sheet, int bpp) {
  static std::map<std::pair<unsigned, int>, Reference> cache;
  Reference& r = cache[{sheet, bpp}];
  if (r.pixels.empty() && g_sheets[sheet].loads) {
    SurfacePtr loaded(SDL_LoadBMP(g_sheets[sheet].path.c_str()), &SDL_FreeSurface);
    SurfacePtr converted(loaded ? SDL_DisplayFormat(loaded.get()) : nullptr, &SDL_FreeSurface);
    if (!converted) std::abort();
    r.w = converted->w;
    r.h = converted->h;
    r.pixels = fuzz::all_pixels(converted.get());
  }
  return r;
}

Sint16 as_signed(Uint16 u) {
  return u < 0x8000u ? static_cast<Sint16>(u) : static_cast<Sint16>(static_cast<int>(u) - 0x10000);
}

struct Cell {
  unsigned char code;
  int x, y;
};

// The documented pen: returns the x after the text and lists the cells
// blitted, in order.
int model(const std::string& text, int x, int y, const Uint8* advances, const SDL_Rect* clip,
          std::vector<Cell>* cells) {
  Uint16 px = static_cast<Uint16>(x), py = static_cast<Uint16>(y);
  for (unsigned char c : text) {
    if (c == 0) break;
    if (clip) {
      cells->push_back({c, as_signed(px), as_signed(py)});
      if (as_signed(px) < clip->x) px = static_cast<Uint16>(clip->x);
      if (as_signed(py) < clip->y) py = static_cast<Uint16>(clip->y);
    }
    px = static_cast<Uint16>(px + advances[c]);
  }
  return as_signed(px);
}

bool in_clip(const SDL_Rect& r, int x, int y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// The target after the cells are drawn over `before`, for a target in the
// display format.
std::vector<Uint32> compose(std::vector<Uint32> image, SDL_Surface* target, const Reference& sheet,
                            const std::vector<Cell>& cells) {
  const Uint32 key = SDL_MapRGB(target->format, 0, 0, 0);
  const SDL_Rect& clip = target->clip_rect;
  for (const Cell& c : cells) {
    if (c.x >= clip.x + clip.w || c.y >= clip.y + clip.h || c.x + 16 <= clip.x || c.y + 16 <= clip.y)
      continue;
    for (int gy = 0; gy < 16; ++gy) {
      for (int gx = 0; gx < 16; ++gx) {
        const int sx = (c.code % 16) * 16 + gx, sy = (c.code / 16) * 16 + gy;
        if (sx >= sheet.w || sy >= sheet.h) continue;  // past a small sheet: nothing to copy
        const Uint32 v = sheet.pixels[static_cast<size_t>(sy) * sheet.w + sx];
        const int tx = c.x + gx, ty = c.y + gy;
        if (v == key || !in_clip(clip, tx, ty)) continue;
        image[static_cast<size_t>(ty) * target->w + tx] = v;
      }
    }
  }
  return image;
}

std::string text_from(fuzz::Input& in, size_t budget) {
  std::string text;
  switch (in.below(4)) {
    case 0: text = in.bytes(in.u8()); break;
    case 1: text = in.bytes(in.u16() % 4096); break;
    case 2: {
      // A short chunk repeated: thousands of glyphs from a few input bytes.
      const std::string chunk = in.bytes(1 + in.below(8));
      const size_t total = in.u16() % 8192;
      while (!chunk.empty() && text.size() + chunk.size() <= total) text += chunk;
      break;
    }
    default: {
      const unsigned start = in.u8();
      for (unsigned i = 0; i < 255; ++i) text += static_cast<char>(1 + (start + i) % 255);
    }
  }
  if (text.size() > budget) text.resize(budget);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_sdl();
  fuzz::set_mode(3, kDisplayW, kDisplayH);
  g_sheets = {
      {fuzz::write_bmp("glyphs.bmp", 256, 256, glyph_colour), true},
      {fuzz::write_bmp("small.bmp", 100, 40, glyph_colour), true},   // most cells lie past it
      {fuzz::write_bmp("large.bmp", 300, 270, glyph_colour), true},  // more than the grid
      {fuzz::fixture_dir() + "/missing.bmp", false},
      {fuzz::write_file("not-a-bmp.bmp", "BM this is no image"), false},
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile widths_file;
  fuzz::Input in(data, size);
  SDL_Surface* display = fuzz::set_mode(in.u8(), kDisplayW, kDisplayH);
  const int bpp = display->format->BitsPerPixel;
  const unsigned sheet = in.below(static_cast<unsigned>(g_sheets.size()));

  // The width table.
  std::string widths;
  const char* widths_path = widths_file.path();
  const unsigned widths_kind = in.below(6);
  switch (widths_kind) {
    case 0: widths = in.bytes(256); break;
    case 1: widths = in.bytes(in.u8()); break;  // short: falls back
    case 2: widths = in.bytes(256 + in.u8()); break;
    case 3: widths_path = nullptr; break;
    case 4: widths_path = "/nonexistent/volamo-widths.dat"; break;
    default: widths_path = fuzz::fixture_dir().c_str(); break;  // a folder
  }
  const bool from_input = widths_kind < 3;
  if (from_input) widths_file.write(reinterpret_cast<const uint8_t*>(widths.data()), widths.size());
  const bool table_read = from_input && widths.size() >= 256;
  Uint8 advances[256];
  for (int c = 0; c < 256; ++c) advances[c] = table_read ? static_cast<Uint8>(widths[c]) : 16;

  ZKFont font(g_sheets[sheet].path.c_str(), widths_path);
  FUZZ_CHECK(font.is_loaded() == g_sheets[sheet].loads, "sheet %u loaded %d", sheet, font.is_loaded());
  for (int c = 0; c < 256; ++c)
    FUZZ_CHECK(font.advance(static_cast<unsigned char>(c)) == advances[c],
               "advance(%d) = %d, want %d (table of %zu bytes)", c,
               font.advance(static_cast<unsigned char>(c)), advances[c], widths.size());
  const Reference& glyphs = reference(sheet, bpp);

  SurfacePtr small(fuzz::make_display_surface(40, 24), &SDL_FreeSurface);
  SurfacePtr foreign(SDL_CreateRGBSurface(SDL_SWSURFACE, 33, 20, 32, 0xFF000000, 0x00FF0000,
                                          0x0000FF00, 0x000000FF),
                     &SDL_FreeSurface);
  SDL_Surface* surfaces[3] = {display, small.get(), foreign.get()};

  size_t budget = kMaxTextPerInput;
  for (int call = 0; call < kMaxCalls && !in.empty(); ++call) {
    const unsigned kind = in.below(4);  // 0: onto a target, 1: display, 2: integer, 3: null text
    SDL_Surface* target = display;
    if (kind == 0 || kind == 3) {
      const unsigned t = in.below(4);
      target = t < 3 ? surfaces[t] : nullptr;
    }
    std::string text;
    int n = 0;
    if (kind == 2) {
      n = in.integer();
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%d", n);
      text = buffer;
    } else if (kind != 3) {
      text = text_from(in, budget);
    }
    budget -= std::min(budget, text.size());
    const int x = in.integer(), y = in.integer();

    // Every surface gets a background; the one drawn on may get a clip.
    for (SDL_Surface* s : surfaces) {
      SDL_SetClipRect(s, nullptr);
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 80, 200));
    }
    if (target && in.flag()) {
      const SDL_Rect clip = in.rect(target->w, target->h);
      SDL_SetClipRect(target, &clip);
    }
    std::vector<std::vector<Uint32>> before;
    for (SDL_Surface* s : surfaces) before.push_back(fuzz::all_pixels(s));

    int returned = 0;
    switch (kind) {
      case 0: returned = font.print_string(text.c_str(), x, y, target); break;
      case 1: returned = font.print_string(text.c_str(), x, y); break;
      case 2: returned = font.print_integer(n, x, y); break;
      default: returned = font.print_string(nullptr, x, y, target); break;
    }

    std::vector<Cell> cells;
    const bool drawing = font.is_loaded() && target;
    const int want = model(text, x, y, advances, drawing ? &target->clip_rect : nullptr, &cells);
    FUZZ_CHECK(returned == want, "call %d kind %u: returned %d, want %d (x %d, %zu bytes)", call,
               kind, returned, want, x, text.size());

    for (int i = 0; i < 3; ++i) {
      SDL_Surface* s = surfaces[i];
      const std::vector<Uint32> now = fuzz::all_pixels(s);
      if (s != target) {
        FUZZ_CHECK(now == before[i], "surface %d changed; the text went to another one", i);
        continue;
      }
      if (s != foreign.get()) {
        const std::vector<Uint32> expected = compose(before[i], s, glyphs, cells);
        for (size_t p = 0; p < now.size(); ++p)
          FUZZ_CHECK(now[p] == expected[p],
                     "surface %d pixel (%zu, %zu) is 0x%" PRIx32 ", want 0x%" PRIx32
                     " (%zu cells from %d,%d)",
                     i, p % s->w, p / s->w, now[p], expected[p], cells.size(), x, y);
      } else {
        // Another format: only the inside of the cells may change.
        std::vector<bool> covered(now.size(), false);
        for (const Cell& c : cells)
          if (c.x < s->w && c.y < s->h && c.x + 16 > 0 && c.y + 16 > 0)
            for (int gy = c.y; gy < c.y + 16; ++gy)
              for (int gx = c.x; gx < c.x + 16; ++gx)
                if (gx >= 0 && gy >= 0 && gx < s->w && gy < s->h) covered[gy * s->w + gx] = true;
        for (size_t p = 0; p < now.size(); ++p)
          FUZZ_CHECK(now[p] == before[i][p] || (covered[p] && in_clip(s->clip_rect, int(p % s->w),
                                                                      int(p / s->w))),
                     "foreign pixel (%zu, %zu) changed outside every cell", p % s->w, p / s->w);
      }
    }
  }
  for (SDL_Surface* s : surfaces) SDL_SetClipRect(s, nullptr);
  return 0;
}
