/*
 * Sets up the SDL video screen and the pixel data that tests draw and compare. Setup failures go
 * through ADD_FAILURE, which lets the test carry on, so callers can be left with a null screen or
 * an empty path. Fixture images are built in memory and saved in one folder shared by the whole
 * process, so reusing a name overwrites the earlier file.
 */
#include "Display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

Display::Display(int bpp, int width, int height) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    ADD_FAILURE() << "SDL_Init: " << SDL_GetError();
    return;
  }
  screen_ = SDL_SetVideoMode(width, height, bpp, 0);
  if (!screen_) ADD_FAILURE() << "SDL_SetVideoMode: " << SDL_GetError();
  else if (screen_->format->BitsPerPixel != bpp)
    ADD_FAILURE() << "asked for " << bpp << " bpp, got " << int(screen_->format->BitsPerPixel);
}

Display::~Display() { SDL_Quit(); }

namespace {
// This run's fixture folder, removed with its contents when the program ends.
struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/volamo-test-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // An empty path means mkdtemp failed and temp_dir() fell back to /tmp, which must not be
    // deleted. The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};
}  // namespace

std::string temp_dir() {
  static TempDir dir;
  return dir.path.empty() ? std::string("/tmp") : dir.path;
}

std::string write_bmp(const std::string& name, int w, int h,
                      const std::function<Rgb(int x, int y)>& colour) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
      SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0),
      &SDL_FreeSurface);
  if (!s) {
    ADD_FAILURE() << "SDL_CreateRGBSurface: " << SDL_GetError();
    return {};
  }
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by pitch because SDL may pad them beyond w * 3 bytes.
    Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      Rgb c = colour(x, y);
      row[x * 3 + 0] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
  }
  std::string path = temp_dir() + "/" + name;
  if (SDL_SaveBMP(s.get(), path.c_str()) != 0) ADD_FAILURE() << "SDL_SaveBMP: " << SDL_GetError();
  return path;
}

Uint32 read_pixel(SDL_Surface* s, int x, int y) {
  // The 0 returned here can also be a real pixel value.
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  SDL_LockSurface(s);
  const Uint8* p = static_cast<const Uint8*>(s->pixels);
  Uint32 v = 0;
  if (p) {
    p += y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
      case 1: v = *p; break;
      case 2: { Uint16 t; std::memcpy(&t, p, 2); v = t; break; }
      // Three-byte pixels are assembled in the machine's byte order: bytes 1, 2, 3 give 0x030201
      // on little-endian.
      case 3:
        v = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (p[0] | p[1] << 8 | p[2] << 16)
                                            : (p[2] | p[1] << 8 | p[0] << 16);
        break;
      default: std::memcpy(&v, p, 4); break;
    }
  }
  SDL_UnlockSurface(s);
  return v;
}

Rgb colour_of(SDL_Surface* s, Uint32 pixel) {
  Rgb c{};
  SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
  return c;
}

void fill(SDL_Surface* s, Uint32 pixel) { SDL_FillRect(s, nullptr, pixel); }
