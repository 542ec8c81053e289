// Shared pieces of the libFuzzer targets: a forward reader that turns the
// input bytes into arguments (biased toward the values at the edges of each
// type), the headless display, fixture files, an in-memory file with a path,
// and the pixel checks the targets assert after each step. Pixels are read
// and BMP fixtures made with the test kit's reader and writer (Pixels.h).
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Pixels.h"

// Prints what broke and aborts, which libFuzzer reports as a crash and saves
// the input that caused it.
#define FUZZ_CHECK(cond, ...)                                   \
  do {                                                          \
    if (!(cond)) fuzz::fail(__FILE__, __LINE__, #cond, __VA_ARGS__); \
  } while (0)

namespace fuzz {

[[noreturn]] void fail(const char* file, int line, const char* what, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Reads the input front to back, little-endian; past the end every read
// answers 0, so any input decodes to some sequence of calls. Readers that
// pick "a frame number", "an interval", "a coordinate" mostly return small
// values and otherwise the boundaries of the type (0, the maximum, the
// 16-bit and 32-bit limits, infinities, NaN) or raw bits.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  size_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  bool flag() { return u8() & 1; }
  // A value in [0, n), n at most 256.
  unsigned below(unsigned n) { return n ? u8() % n : 0; }
  // The next n bytes (fewer when the input runs out).
  std::string bytes(size_t n);

  unsigned int frame_number();  // frame numbers and pass counts
  unsigned int interval();      // milliseconds
  Uint32 tick();                // a tick count, often just before the wrap
  float coordinate();           // positions, velocities, accelerations
  int integer();                // int positions and camera offsets
  SDL_Rect rect(int w, int h);  // a clip rectangle, often partly outside w x h

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Puts SDL on the dummy video driver (called from LLVMFuzzerInitialize).
void init_sdl();
// Sets a w x h video mode at 8, 16, 24 or 32 bits per pixel (picked by
// `choice` % 4) unless that mode is already set; returns the display.
SDL_Surface* set_mode(unsigned choice, int w, int h);
int depth_of(unsigned choice);

// A private folder for fixture files, in memory when /dev/shm exists;
// removed with its files at exit.
const std::string& fixture_dir();
using ::Rgb;  // the test kit's colour
// Writes a 24-bit BMP of w x h pixels coloured by colour(x, y) into the
// fixture folder; returns its path.
std::string write_bmp(const char* name, int w, int h, Rgb (*colour)(int x, int y));
std::string write_file(const char* name, const std::string& contents);

// A file that lives in memory and has a name the engines can open
// (/proc/self/fd/N of a memfd), rewritten for each input.
class MemFile {
 public:
  MemFile();
  ~MemFile();
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
  void write(const uint8_t* data, size_t size);
  const char* path() const { return path_.c_str(); }

 private:
  int fd_ = -1;
  std::string path_;
};

// A surface in the display's current format (palette included at 8 bpp).
SDL_Surface* make_display_surface(int w, int h);

// The test kit's pixel reader, by the names the targets use: one pixel, or
// every pixel under one lock.
using ::all_pixels;
using ::read_pixel;

// Remembers every pixel of a surface, to compare after a draw.
class Snapshot {
 public:
  explicit Snapshot(SDL_Surface* s);
  // Answers whether every pixel that changed lies in `allowed` (x, y) — a
  // predicate over target positions; fills *bad_x/*bad_y with the first
  // one that does not.
  template <class Allowed>
  bool only_changed_where(Allowed allowed, int* bad_x, int* bad_y) const;
  bool unchanged(int* bad_x, int* bad_y) const {
    return only_changed_where([](int, int) { return false; }, bad_x, bad_y);
  }

 private:
  SDL_Surface* surface_;
  std::vector<Uint32> pixels_;
};

template <class Allowed>
bool Snapshot::only_changed_where(Allowed allowed, int* bad_x, int* bad_y) const {
  const std::vector<Uint32> now = all_pixels(surface_);
  for (int y = 0; y < surface_->h; ++y)
    for (int x = 0; x < surface_->w; ++x) {
      const size_t i = static_cast<size_t>(y) * surface_->w + x;
      if (now[i] != pixels_[i] && !allowed(x, y)) {
        *bad_x = x;
        *bad_y = y;
        return false;
      }
    }
  return true;
}

}  // namespace fuzz
