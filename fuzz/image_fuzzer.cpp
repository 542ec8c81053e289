// Hands arbitrary bytes to the engines' loaders: the input (after one byte of
// options) becomes an in-memory file that is opened by name as a sprite sheet
// (one column, and a 3 x 2 grid), as a glyph sheet and as a width table.
// Whatever loads is then drawn, animated and tested for collisions. Checked:
//   - a sprite loads exactly when SDL decodes the file and the frames are at
//     least a pixel; its frame size is the sheet size divided by the grid,
//     rounded down, and every frame holds its own cell of the sheet;
//   - the frame shown stays below the frame count while animating;
//   - the collision tests agree either way round and with each other;
//   - the font loads exactly when SDL decodes the file, and its advances are
//     the file's first 256 bytes, or 16 each for a file shorter than that;
//   - no sanitizer report anywhere.
#include <SDL.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "ZKFont.h"
#include "ZKSprite.h"

namespace {

constexpr int kDisplayW = 64, kDisplayH = 48;
// Images the harness does not hand over: decoding them would only measure
// the allocator (SDL allocates the whole surface before reading pixels).
// 512 x 512 still admits every complete image of up to 16 KB (a 1-bit one
// holds 131072 pixels), and run-length files of any shape up to that size.
constexpr long long kMaxPixels = 1 << 18;
// pp_slow_collision locks a frame for every pixel it reads, and locking a
// run-length accelerated frame on classic SDL decodes the whole frame (the
// unlock encodes it again): the test costs about overlap x (both frame
// areas). Above this many pixel copies it is left out; the seeds and most
// fuzzed images stay well below.
constexpr long long kMaxSlowTestWork = 1 << 22;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

fuzz::Rgb ring_colour(int x, int y) {
  return (x >= 2 && x <= 7 && y >= 2 && y <= 7) ? fuzz::Rgb{0, 0, 0} : fuzz::Rgb{230, 180, 40};
}
std::string g_ring;

long long get_le(const uint8_t* p, int bytes, bool is_signed) {
  unsigned long long v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  if (is_signed && bytes == 4 && (v & 0x80000000ull)) return static_cast<long long>(v) - 0x100000000ll;
  return static_cast<long long>(v);
}

// The picture size a BMP header announces: 0 for a file that is no BMP
// (SDL refuses it at once), -1 for one that ends inside the header. Classic
// SDL reads the whole header (and the channel masks of a bit-field image)
// before it checks anything, and its readers leave the value unset on a
// short read: it then works on uninitialised memory, so neither its result
// nor the engines' can be repeated or compared.
long long announced_pixels(const uint8_t* data, size_t size) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return 0;
  if (size < 18) return -1;
  const long long header = get_le(data + 14, 4, false);
  size_t needed = header == 12 ? 14 + 12 : 14 + 40;
  if (header != 12 && size >= 34 && get_le(data + 30, 4, false) == 3) needed += 12;  // masks
  if (size < needed) return -1;
  long long w, h;
  if (header == 12) {
    w = get_le(data + 18, 2, false);
    h = get_le(data + 20, 2, false);
  } else {
    w = get_le(data + 18, 4, true);
    h = get_le(data + 22, 4, true);
  }
  return (w < 0 ? -w : w) * (h < 0 ? -h : h);
}

// Whether SDL can convert a decoded surface: classic SDL's BMP loader keeps
// the header's 16-bit bit count in 8-bit format fields, and a count above
// 255 gives bytes per pixel that do not fit the bits, or 8 bits or fewer
// with no palette, which the converter reads through. The engines refuse
// such files; so does the reference, which would crash on them otherwise.
bool convertible(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  const int bytes = f->BytesPerPixel, bits = f->BitsPerPixel;
  return bytes >= 1 && bytes <= 4 && bytes * 8 >= bits && (bytes - 1) * 8 < bits &&
         (bits > 8 || f->palette != nullptr);
}

// Draws frame k of `sprite`, not yet colour-keyed, onto a surface of the frame's
// size and compares sampled pixels with the sheet cell it must come from.
void check_frames(ZKSprite& sprite, unsigned columns, const SurfacePtr& sheet, const char* name) {
  const int fw = sprite.get_width(), fh = sprite.get_height();
  SurfacePtr scratch(fuzz::make_display_surface(fw, fh), &SDL_FreeSurface);
  if (!scratch) return;
  for (unsigned k = 0; k < sprite.get_frame_count(); ++k) {
    sprite.set_currentFrame(k);
    sprite.world_x = sprite.world_y = 0;
    sprite.map_world_to_screen();
    sprite.draw_onto(scratch.get());
    const int cx = static_cast<int>(k % columns) * fw, cy = static_cast<int>(k / columns) * fh;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        const int px = i * (fw - 1) / 7, py = j * (fh - 1) / 7;
        // Compared as colours: bits outside the format's channels (the
        // fourth byte of a 32-bit display) may differ between two copies.
        const Uint32 got = fuzz::read_pixel(scratch.get(), px, py);
        const Uint32 want = fuzz::read_pixel(sheet.get(), cx + px, cy + py);
        Uint8 gr, gg, gb, wr, wg, wb;
        SDL_GetRGB(got, scratch->format, &gr, &gg, &gb);
        SDL_GetRGB(want, sheet->format, &wr, &wg, &wb);
        FUZZ_CHECK(gr == wr && gg == wg && gb == wb,
                   "%s frame %u pixel (%d, %d) is 0x%" PRIx32 ", its cell at (%d, %d) has 0x%" PRIx32
                   " (sheet %dx%d, frames %dx%d)",
                   name, k, px, py, got, cx + px, cy + py, want, sheet->w, sheet->h, fw, fh);
      }
    }
  }
}

void check_pair(const ZKSprite& a, const ZKSprite& b) {
  const bool bb = a.bb_collision(&b), pp = a.pp_collision(&b);
  FUZZ_CHECK(b.bb_collision(&a) == bb, "bb_collision differs the other way round");
  FUZZ_CHECK(a.bb_80_collision(&b) == b.bb_80_collision(&a), "bb_80_collision differs");
  FUZZ_CHECK(b.pp_collision(&a) == pp, "pp_collision differs the other way round");
  const long long area_a = static_cast<long long>(a.get_width()) * a.get_height();
  const long long area_b = static_cast<long long>(b.get_width()) * b.get_height();
  if (std::min(area_a, area_b) * (area_a + area_b) <= kMaxSlowTestWork)
    FUZZ_CHECK(a.pp_slow_collision(&b) == pp, "pp_slow_collision differs from pp_collision");
  FUZZ_CHECK(!pp || bb, "a pixel hit without a box hit");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_sdl();
  fuzz::set_mode(3, kDisplayW, kDisplayH);
  g_ring = fuzz::write_bmp("ring.bmp", 10, 10, ring_colour);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemFile file;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  const long long pixels = announced_pixels(bytes, length);
  if (pixels < 0 || pixels > kMaxPixels) return -1;  // not added to the corpus
  SDL_Surface* display = fuzz::set_mode(options & 3, kDisplayW, kDisplayH);
  file.write(bytes, length);

  // What SDL itself makes of the file, converted the way the engines do.
  SurfacePtr loaded(SDL_LoadBMP(file.path()), &SDL_FreeSurface);
  SurfacePtr sheet(loaded && convertible(loaded.get()) ? SDL_DisplayFormat(loaded.get()) : nullptr,
                   &SDL_FreeSurface);
  loaded.reset();

  ZKSprite one(file.path(), 1);
  ZKSprite grid(file.path(), 3, 2);
  ZKSprite ring(g_ring.c_str(), 1);
  ring.set_transparent_colour(0, 0, 0);

  const int w = sheet ? sheet->w : 0, h = sheet ? sheet->h : 0;
  static const bool trace = std::getenv("VOLAMO_FUZZ_TRACE") != nullptr;
  if (trace)
    std::fprintf(stderr, "%zu bytes at %d bpp: SDL %s %dx%d, sprites %u and %u frames\n", length,
                 display->format->BitsPerPixel, sheet ? "decoded" : "refused", w, h,
                 one.get_frame_count(), grid.get_frame_count());
  FUZZ_CHECK(one.is_loaded() == (w >= 1 && h >= 1), "one column: loaded %d, sheet %dx%d",
             one.is_loaded(), w, h);
  FUZZ_CHECK(grid.is_loaded() == (w >= 3 && h >= 2), "3x2 grid: loaded %d, sheet %dx%d",
             grid.is_loaded(), w, h);
  if (one.is_loaded()) {
    FUZZ_CHECK(one.get_width() == w && one.get_height() == h && one.get_frame_count() == 1,
               "one column: %dx%d x %u from %dx%d", one.get_width(), one.get_height(),
               one.get_frame_count(), w, h);
  }
  if (grid.is_loaded()) {
    FUZZ_CHECK(grid.get_width() == w / 3 && grid.get_height() == h / 2 && grid.get_frame_count() == 6,
               "3x2 grid: %dx%d x %u from %dx%d", grid.get_width(), grid.get_height(),
               grid.get_frame_count(), w, h);
  }
  // Frame contents, for sheets whose size an SDL rectangle can express.
  if (sheet && w <= 0xFFFF && h <= 0xFFFF) {
    check_frames(one, 1, sheet, "one column");
    check_frames(grid, 3, sheet, "3x2 grid");
  }

  if (options & 4) {
    one.set_transparent_colour(0, 0, 0);
    grid.set_transparent_colour(0, 0, 0);
  }
  static const float positions[][2] = {{0, 0}, {-3.5f, 7}, {30, 20}, {63, 47}, {-1e30f, 1e30f}};
  const auto& at = positions[(options >> 3) % 5];
  for (ZKSprite* s : {&one, &grid}) {
    s->world_x = at[0];
    s->world_y = at[1];
    s->update_everything();
    s->update_everything(-20, -10);
    s->get_pixel_32(0, 0);
    s->get_pixel_32(static_cast<unsigned>(s->get_width() - 1), static_cast<unsigned>(s->get_height() - 1));
    FUZZ_CHECK(s->get_pixel_32(static_cast<unsigned>(s->get_width()), 0) == s->get_colour_key(),
               "a read past the frame is not transparent");
  }
  grid.set_animation_subset(0, 5);
  grid.set_auto_animate(1);
  for (int i = 0; i < 7; ++i) {
    grid.animate();
    if (grid.is_loaded())
      FUZZ_CHECK(grid.get_currentFrame() < grid.get_frame_count(), "frame %u of %u",
                 grid.get_currentFrame(), grid.get_frame_count());
    grid.draw();
  }
  ring.world_x = at[0] + 2;
  ring.world_y = at[1] + 1;
  check_pair(one, grid);
  check_pair(grid, ring);
  check_pair(one, ring);
  check_pair(grid, grid);

  // The same bytes as a glyph sheet and as a width table.
  ZKFont font(file.path(), file.path());
  FUZZ_CHECK(font.is_loaded() == static_cast<bool>(sheet), "font loaded %d, SDL decoded %d",
             font.is_loaded(), static_cast<bool>(sheet));
  for (int c = 0; c < 256; ++c) {
    const Uint8 want = length >= 256 ? bytes[c] : 16;
    FUZZ_CHECK(font.advance(static_cast<unsigned char>(c)) == want, "advance(%d) = %d, want %d", c,
               font.advance(static_cast<unsigned char>(c)), want);
  }
  char every_code[256];
  for (int c = 1; c < 256; ++c) every_code[c - 1] = static_cast<char>(c);
  every_code[255] = '\0';
  font.print_string(every_code, -8, -8);
  font.print_string(every_code, 0, kDisplayH - 8, display);
  font.print_integer(-2147483647 - 1, 3, 3);
  return 0;
}
