// What a ZKSprite makes of BMP files at one display depth, as a game uses
// it: loaded, keyed on black, drawn onto a screen filled with a colour no
// file uses. Each file comes with its pixels as ImageMagick decodes them (a
// binary PPM); a pixel counts as right when the screen shows that colour
// within the display's colour resolution, or the fill colour where the file
// is black (transparent).
//
//   bmp_formats DEPTH FILE.bmp REF.ppm [FILE.bmp REF.ppm ...]
//
// prints one line per file: its name and one of
//   ok        every pixel right
//   refused   the sprite did not load (is_loaded() is false)
//   nothing   loaded, but nothing of it drawn
//   wrong     drawn, but some pixels not the file's colours
// followed by how many pixels were wrong and how many pixel values were
// drawn. Exit status 0 unless the program itself could not run.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Pixels.h"
#include "ZKSprite.h"

namespace {

struct Colour {
  int r, g, b;
};

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
bool read_ppm(const std::string& path, int& w, int& h, std::vector<Colour>& out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (!in || magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return false;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return false;
  out.clear();
  for (std::size_t i = 0; i < bytes.size(); i += 3) out.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: bmp_formats DEPTH FILE.bmp REF.ppm ...\n");
    return 2;
  }
  const int depth = std::atoi(argv[1]);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  // Room for the largest corpus file.
  SDL_Surface* screen = SDL_SetVideoMode(256, 256, depth, SDL_SWSURFACE);
  if (!screen || screen->format->BitsPerPixel != depth) {
    std::fprintf(stderr, "bmp_formats: no %d bpp video mode\n", depth);
    return 2;
  }
  // Per-channel tolerance: one step of the display's coarsest channel (the
  // 8-bit palette SDL sets has 8 reds, 8 greens, 4 blues).
  const Colour tolerance = depth == 8 ? Colour{40, 40, 90} : depth == 16 ? Colour{12, 12, 12} : Colour{8, 8, 8};
  // A fill no file's pixel comes near: mid grey-purple.
  const Uint32 fill = SDL_MapRGB(screen->format, 150, 90, 170);
  Uint8 fr, fg, fb;
  SDL_GetRGB(fill, screen->format, &fr, &fg, &fb);

  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string file = argv[i];
    const std::string name = file.substr(file.find_last_of('/') + 1);
    int w = 0, h = 0;
    std::vector<Colour> ref;
    if (!read_ppm(argv[i + 1], w, h, ref)) {
      std::fprintf(stderr, "bmp_formats: cannot read %s\n", argv[i + 1]);
      return 2;
    }
    long wrong = 0, drawn = 0;
    std::set<Uint32> colours;  // pixel values drawn
    const char* verdict = "ok";
    {
      ZKSprite sprite(file.c_str(), 1);
      if (!sprite.is_loaded()) {
        std::printf("%s refused\n", name.c_str());
        continue;
      }
      sprite.set_transparent_colour(0, 0, 0);
      SDL_FillRect(screen, nullptr, fill);
      sprite.set_world_position(0, 0);
      sprite.map_world_to_screen();
      sprite.draw();
      SDL_LockSurface(screen);
      const int bytes = screen->format->BytesPerPixel;
      for (int y = 0; y < h && y < screen->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(screen->pixels) + static_cast<std::size_t>(y) * screen->pitch;
        for (int x = 0; x < w && x < screen->w; ++x) {
          const Uint32 v = pixel_value(row + x * bytes, bytes);
          const Colour want = ref[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
          Uint8 r, g, b;
          SDL_GetRGB(v, screen->format, &r, &g, &b);
          const bool near_black = want.r <= tolerance.r && want.g <= tolerance.g && want.b <= tolerance.b;
          const bool is_fill = v == fill;
          const bool close = std::abs(r - want.r) <= tolerance.r && std::abs(g - want.g) <= tolerance.g &&
                             std::abs(b - want.b) <= tolerance.b;
          if (!is_fill) {
            ++drawn;
            colours.insert(v);
          }
          // Black is transparent; a colour the display holds as black is too.
          const bool right = (want.r == 0 && want.g == 0 && want.b == 0) ? is_fill : (close || (near_black && is_fill));
          if (!right) ++wrong;
        }
      }
      SDL_UnlockSurface(screen);
    }
    if (wrong != 0) verdict = drawn == 0 ? "nothing" : "wrong";
    std::printf("%s %s %ld %zu\n", name.c_str(), verdict, wrong, colours.size());
  }
  SDL_Quit();
  return 0;
}
