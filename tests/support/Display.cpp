/*
 * Brings SDL's video up and down around a test and hands out fixture files. Failures go to
 * ADD_FAILURE and execution carries on, so a caller can be left with a null screen or a path
 * nothing was written to. One static folder serves the whole process, so writing a name twice
 * replaces the first file.
 */
#include "Display.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

// SDL_Quit also frees the display surface, so pointers taken from screen() die here.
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
    // The error_code overload keeps a failed removal from throwing out of the destructor.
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
  std::string path = temp_dir() + "/" + name;
  if (!save_bmp(path, w, h, colour)) ADD_FAILURE() << "writing " << path << ": " << SDL_GetError();
  return path;
}

void fill(SDL_Surface* s, Uint32 pixel) { SDL_FillRect(s, nullptr, pixel); }
