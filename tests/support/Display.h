// Test helpers: a headless display at a chosen depth, and small BMP fixtures
// in the test's temporary folder. Pixels are read with the test kit's reader
// (Pixels.h), which this header brings in.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <functional>
#include <string>

#include "Pixels.h"

// Brings up SDL's video on the dummy driver at `bpp` bits per pixel
// (8, 16, 24 or 32; never 15) and shuts it down again on destruction.
class Display {
 public:
  explicit Display(int bpp, int width = 320, int height = 240);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  SDL_Surface* screen() const { return screen_; }
  int bytes_per_pixel() const { return screen_ ? screen_->format->BytesPerPixel : 0; }

 private:
  SDL_Surface* screen_ = nullptr;
};

// The depths every drawing and collision test runs at.
inline constexpr int kDepths[] = {8, 16, 24, 32};

// Writes a 24-bit BMP of w x h pixels coloured by `colour(x, y)` into the
// test's temporary folder and returns its path.
std::string write_bmp(const std::string& name, int w, int h,
                      const std::function<Rgb(int x, int y)>& colour);

// Fills the whole surface with one pixel value.
void fill(SDL_Surface* s, Uint32 pixel);

// A folder for this test run's fixture files (created on first use).
std::string temp_dir();
