/*
 * Turns raw fuzz bytes into numbers that lean towards edge cases, and sets up the headless SDL
 * display and temporary files to use them with. The Input readers share one cursor, so the order
 * of calls decides which bytes a value gets; u8 gives 0 past the end, so numbers can still be
 * drawn from a spent input. init_sdl comes before set_mode, and set_mode before
 * make_display_surface, which converts to the screen's format. Fixture files are listed as they
 * are written and removed by an exit handler, while a MemFile lasts as long as its object.
 */
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace fuzz {

// Aborts rather than exits, so the process dies by signal at the failing input and exit handlers
// do not run.
void fail(const char* file, int line, const char* what, const char* format, ...) {
  std::fprintf(stderr, "\n%s:%d: check failed: %s\n  ", file, line, what);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  std::abort();
}

// --- Input ---------------------------------------------------------------

uint8_t Input::u8() { return pos_ < size_ ? data_[pos_++] : 0; }

// Low byte first: 0x34 then 0x12 gives 0x1234. The separate statement fixes the order of the two
// reads, which a single expression would leave open.
uint16_t Input::u16() {
  const uint16_t lo = u8();
  return static_cast<uint16_t>(lo | u8() << 8);
}

// The high half is widened before the shift, because a uint16_t promotes to int and 0x8000 << 16
// would not fit.
uint32_t Input::u32() {
  const uint32_t lo = u16();
  return lo | static_cast<uint32_t>(u16()) << 16;
}

// Returns fewer than n bytes when the input runs short, and an empty string at its end.
std::string Input::bytes(size_t n) {
  n = std::min(n, left());
  std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return out;
}

// Mostly 0 to 15. First bytes 200 to 239 take a raw 32-bit value, and 240 to 255 reach each of the
// eight edges twice: 240 % 8 is 0, so UINT_MAX.
unsigned int Input::frame_number() {
  const unsigned b = u8();
  if (b < 200) return b % 16;
  if (b < 240) return u32();
  static const unsigned int edges[] = {UINT_MAX, UINT_MAX - 1, 0x80000000u, 0x7FFFFFFFu,
                                       65535, 65536, 255, 256};
  return edges[b % (sizeof edges / sizeof edges[0])];
}

// Below 128 gives 0 to 63, so short intervals are common; 200 % 6 is 2, which picks UINT_MAX.
unsigned int Input::interval() {
  const unsigned b = u8();
  if (b < 128) return b % 64;
  if (b < 200) return u16();
  static const unsigned int edges[] = {0, 1, UINT_MAX, UINT_MAX - 1, 0x7FFFFFFFu, 0x80000000u};
  if (b < 240) return edges[b % (sizeof edges / sizeof edges[0])];
  return u32();
}

Uint32 Input::tick() {
  const unsigned b = u8();
  if (b < 64) return b;
  // One more byte places the tick between 0xFFFFFF00 and 0xFFFFFFFF.
  if (b < 160) return 0xFFFFFFFFu - u8();  // just before the counter wraps
  return u32();
}

// Small whole numbers from -128 to 127, then quarter steps from -32 to 31.75, then the table, then
// raw bits. Callers must expect infinities and NaN.
float Input::coordinate() {
  const unsigned b = u8();
  if (b < 64) return static_cast<float>(static_cast<int8_t>(u8()));
  if (b < 128) return static_cast<float>(static_cast<int8_t>(u8())) / 4.0f;  // fractions
  if (b < 208) {
    const float inf = std::numeric_limits<float>::infinity();
    static const float edges[] = {
        0.0f, -0.0f, 0.5f, -0.5f, 0.999f, -0.999f, 1.0f, -1.0f, 3.7f, -3.7f, 9.5f,
        319.5f, 320.0f, 239.9f, 240.0f, 32767.0f, 32767.5f, 32768.0f, -32768.0f, -32769.0f,
        65535.0f, 65536.0f, 65541.0f, 98304.0f, 2147483520.0f, 2147483648.0f,
        -2147483648.0f, -2147483904.0f, 4294967296.0f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX,
        FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(), inf, -inf,
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    return edges[b % (sizeof edges / sizeof edges[0])];
  }
  // Copying the bits reaches every float pattern, NaN payloads included, without breaking aliasing
  // rules.
  const uint32_t bits = u32();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

int Input::integer() {
  const unsigned b = u8();
  if (b < 96) return static_cast<int8_t>(u8());
  if (b < 160) return static_cast<int16_t>(u16());
  if (b < 220) {
    static const int edges[] = {INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 32767, 32768,
                                -32768, -32769, 65535, 65536, 65536 + 40, -65536 - 40,
                                1 << 20, -(1 << 20), 320, 240, -16, 100000};
    return edges[b % (sizeof edges / sizeof edges[0])];
  }
  return static_cast<int>(u32());
}

// The int cast comes before the subtraction so that x and y can go negative: a draw of 0 gives -8.
// Rectangles may therefore hang over the edges or be empty.
SDL_Rect Input::rect(int w, int h) {
  SDL_Rect r;
  r.x = static_cast<Sint16>(static_cast<int>(below(w + 16)) - 8);
  r.y = static_cast<Sint16>(static_cast<int>(below(h + 16)) - 8);
  r.w = static_cast<Uint16>(below(w + 16));
  r.h = static_cast<Uint16>(below(h + 16));
  return r;
}

// --- Display -----------------------------------------------------------

void init_sdl() {
  // Set before SDL_Init, which reads them to choose drivers; the 1 overrides values already in the
  // environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No parachute: a fault must reach the sanitizer, not SDL's signal handler.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    std::exit(1);
  }
  std::atexit(SDL_Quit);  // frees the screen, which the leak check would report
}

int depth_of(unsigned choice) {
  static const int depths[] = {8, 16, 24, 32};  // never 15: the classic dummy driver overflows
  return depths[choice % 4];
}

// Keeps the current screen if size and depth match. Otherwise the new mode invalidates the old
// screen pointer, so callers use the returned one and never free it, as SDL owns it.
SDL_Surface* set_mode(unsigned choice, int w, int h) {
  const int bpp = depth_of(choice);
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen && screen->format->BitsPerPixel == bpp && screen->w == w && screen->h == h)
    return screen;
  screen = SDL_SetVideoMode(w, h, bpp, 0);
  if (!screen || screen->format->BitsPerPixel != bpp) {
    std::fprintf(stderr, "SDL_SetVideoMode(%d, %d, %d): %s\n", w, h, bpp, SDL_GetError());
    std::exit(1);
  }
  return screen;
}

// The caller frees the result, which is null if either step fails.
SDL_Surface* make_display_surface(int w, int h) {
  SDL_Surface* plain =
      SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!plain) return nullptr;
  SDL_Surface* converted = SDL_DisplayFormat(plain);
  SDL_FreeSurface(plain);
  return converted;
}

// --- Files ---------------------------------------------------------------

namespace {
// Both live on the heap and are never destroyed, so that the exit handler
// that removes the files still finds them (statics die before it runs).
std::vector<std::string>& fixture_files() {
  static auto* files = new std::vector<std::string>;
  return *files;
}

void remove_fixtures() {
  for (const std::string& f : fixture_files()) std::remove(f.c_str());
  // Comes after the files, since rmdir only removes an empty directory.
  rmdir(fixture_dir().c_str());
}
}  // namespace

// The directory is made on the first call, which also registers its removal; later calls return
// the same path.
const std::string& fixture_dir() {
  static const std::string* dir = [] {
    struct stat st;
    std::string pattern = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)
                              ? "/dev/shm/volamo-fuzz-XXXXXX"
                              : "/tmp/volamo-fuzz-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    std::atexit(remove_fixtures);
    return new std::string(buf.data());
  }();
  return *dir;
}

std::string write_bmp(const char* name, int w, int h, Rgb (*colour)(int x, int y)) {
  const std::string path = fixture_dir() + "/" + name;
  if (!save_bmp(path, w, h, colour)) {
    std::fprintf(stderr, "writing %s: %s\n", path.c_str(), SDL_GetError());
    std::exit(1);
  }
  fixture_files().push_back(path);
  return path;
}

std::string write_file(const char* name, const std::string& contents) {
  const std::string path = fixture_dir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(contents.data(), 1, contents.size(), f) != contents.size()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(f);
  fixture_files().push_back(path);
  return path;
}

MemFile::MemFile() {
  fd_ = memfd_create("volamo-fuzz-input", 0);
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::exit(1);
  }
  // Lets code that opens files by name read the memory file; the path works only while fd_ is
  // open.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemFile::~MemFile() {
  if (fd_ >= 0) close(fd_);
}

void MemFile::write(const uint8_t* data, size_t size) {
  // Drops the previous contents first, or a shorter input would keep the old tail.
  if (ftruncate(fd_, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    // pwrite may store only part, hence the loop, and its explicit offset leaves the descriptor's
    // own position alone.
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

// --- Pixels --------------------------------------------------------------

Snapshot::Snapshot(SDL_Surface* s) : surface_(s), pixels_(all_pixels(s)) {}

}  // namespace fuzz
