#include "ZKSharedSheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zk {

namespace {

size_t g_live_sheets = 0;
size_t g_live_frame_sets = 0;
long long g_stamp_step_ns = 1;  // see set_stamp_step_for_tests

long long ns_of(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

long long wall_clock_ns() {
  struct timespec t {};
  clock_gettime(CLOCK_REALTIME, &t);
  return ns_of(t);
}

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = ns_of(st.st_mtim) / g_stamp_step_ns * g_stamp_step_ns;
  s.ctime_ns = ns_of(st.st_ctim) / g_stamp_step_ns * g_stamp_step_ns;
  return s;
}

bool shareable(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_size <= kMaxSharedFile;
}

// The whole contents of the regular file open as `fd`, of `size` bytes by
// its stamp, read from its start; false on a read error. One byte more than
// the size is asked for, to see a file that grew.
bool read_all(int fd, off_t size, std::vector<Uint8>* bytes) {
  bytes->resize(static_cast<size_t>(size) + 1);
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = pread(fd, bytes->data() + got, bytes->size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes->resize(got);
  return true;
}

// A regular file's whole contents, read through one descriptor, and its stamp
// from that descriptor after the read. `consistent` is false when the stamp
// changed while reading (the bytes may mix two versions). False when the
// path cannot be opened or read, or is no longer a shareable file.
struct FileContents {
  std::vector<Uint8> bytes;
  FileStamp stamp;
  bool consistent = false;
};
bool read_file(const char* path, FileContents* out) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat before {};
  struct stat after {};
  const bool ok = fstat(fd, &before) == 0 && shareable(before) &&
                  read_all(fd, before.st_size, &out->bytes) && fstat(fd, &after) == 0;
  close(fd);
  if (!ok) return false;
  out->stamp = stamp_of(after);
  out->consistent =
      stamp_of(before) == out->stamp && out->bytes.size() == static_cast<size_t>(after.st_size);
  return true;
}

// A regular file decoded through one descriptor, by the same file stream
// SDL_RWFromFile would use, so that SDL reads it exactly as it reads a path
// (a stream from memory would, for one, clamp seeks past the end, which a
// file refuses). The stamp is taken from the descriptor before and after;
// `consistent` is false when it changed meanwhile. When the stamp is not
// settled the bytes are read first too, to compare later sprites' files with.
struct LoadedFile {
  SurfacePtr surface;
  FileStamp stamp;
  bool settled = false;
  bool consistent = false;
  std::vector<Uint8> bytes;  // when not settled
};
bool load_file(const char* path, long long read_start, LoadedFile* out) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat before {};
  if (fstat(fd, &before) != 0 || !shareable(before)) {
    close(fd);
    return false;
  }
  out->stamp = stamp_of(before);
  out->settled = stamp_settled(out->stamp, read_start);
  const int check = out->settled || read_all(fd, before.st_size, &out->bytes) ? dup(fd) : -1;
  FILE* stream = check >= 0 ? fdopen(fd, "rb") : nullptr;
  if (!stream) {
    close(fd);
    if (check >= 0) close(check);
    return false;
  }
  SDL_RWops* rw = SDL_RWFromFP(stream, 1);  // closes the stream, and fd with it
  if (!rw) std::fclose(stream);
  out->surface = load_display_image_rw(rw);
  struct stat after {};
  out->consistent = fstat(check, &after) == 0 && stamp_of(after) == out->stamp &&
                    (out->settled || out->bytes.size() == static_cast<size_t>(after.st_size));
  close(check);
  return true;
}

// A blank surface in the pixel format and memory kind of `like`, w x h
// pixels, as SDL_ConvertSurface makes its result: the same masks and, at
// 8 bpp, the same palette; no colour key, no per-surface alpha.
SurfacePtr blank_like(const SDL_Surface* like, int w, int h) {
  const SDL_PixelFormat* f = like->format;
  SurfacePtr s(SDL_CreateRGBSurface(like->flags & SDL_HWSURFACE, w, h, f->BitsPerPixel, f->Rmask,
                                    f->Gmask, f->Bmask, f->Amask));
  if (s && f->palette && s->format->palette)
    SDL_SetColors(s.get(), f->palette->colors, 0, f->palette->ncolors);
  return s;
}

// Copies rows of `w` pixels from `from` at (fx, fy) to `to` at (tx, ty);
// both locked by the caller, both of the same pixel width.
void copy_pixels(const SDL_Surface* from, long long fx, long long fy, SDL_Surface* to, int tx,
                 int ty, long long w, long long h) {
  const int bpp = from->format->BytesPerPixel;
  for (long long r = 0; r < h; ++r) {
    const Uint8* src = static_cast<const Uint8*>(from->pixels) + (fy + r) * from->pitch + fx * bpp;
    Uint8* dst =
        static_cast<Uint8*>(to->pixels) + (ty + r) * to->pitch + static_cast<long long>(tx) * bpp;
    std::memcpy(dst, src, static_cast<size_t>(w * bpp));
  }
}

void apply_key(SDL_Surface* s, KeyState key) {
  if (key.keyed) SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, key.key);
}

// Frame k of `grid` cut from `source` (in the frames' format; its own key,
// if any, is not applied, and a run-length encoded source is read locked):
// the part of its cell that lies on the source; the rest, on a cut into more
// cells than the source has, is black, what a blank converted surface holds.
// Null when a surface cannot be made.
SurfacePtr cut_frame(SDL_Surface* source, const FrameSet::Grid& grid, size_t k, KeyState key) {
  SurfacePtr frame = blank_like(source, grid.frame_width, grid.frame_height);
  if (!frame) return nullptr;
  const long long x0 =
      static_cast<long long>(grid.frame_width) * static_cast<long long>(k % grid.columns);
  const long long y0 =
      static_cast<long long>(grid.frame_height) * static_cast<long long>(k / grid.columns);
  const long long w = std::min<long long>(grid.frame_width, std::max(0LL, source->w - x0));
  const long long h = std::min<long long>(grid.frame_height, std::max(0LL, source->h - y0));
  if (w < grid.frame_width || h < grid.frame_height)
    SDL_FillRect(frame.get(), nullptr, SDL_MapRGB(source->format, 0, 0, 0));
  if (w > 0 && h > 0) {
    SDL_LockSurface(source);
    SDL_LockSurface(frame.get());
    const bool ok = source->pixels && frame->pixels;
    if (ok) copy_pixels(source, x0, y0, frame.get(), 0, 0, w, h);
    SDL_UnlockSurface(frame.get());
    SDL_UnlockSurface(source);
    if (!ok) return nullptr;
  }
  apply_key(frame.get(), key);
  return frame;
}

// Every frame of `grid` cut from `source`; empty when a surface cannot be made.
std::vector<SurfacePtr> cut_all(SDL_Surface* source, const FrameSet::Grid& grid, KeyState key) {
  std::vector<SurfacePtr> frames(static_cast<size_t>(grid.columns) * grid.rows);
  for (size_t k = 0; k < frames.size(); ++k) {
    frames[k] = cut_frame(source, grid, k, key);
    if (!frames[k]) return {};
  }
  return frames;
}

}  // namespace

// --- Formats and stamps -----------------------------------------------------

bool DisplayFormat::operator==(const DisplayFormat& o) const {
  return display == o.display && surface_flags == o.surface_flags && bits == o.bits &&
         bytes == o.bytes && rmask == o.rmask && gmask == o.gmask && bmask == o.bmask &&
         amask == o.amask && ncolors == o.ncolors &&
         std::memcmp(colours.data(), o.colours.data(),
                     sizeof(Uint32) * static_cast<size_t>(ncolors)) == 0;
}

namespace {
// As SDL_DisplayFormat chooses the memory of what it makes.
Uint32 display_surface_flags(const SDL_Surface* display) {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  return (display->flags & SDL_HWSURFACE) && info && info->blit_hw ? SDL_HWSURFACE : 0;
}
// An SDL_Color's r, g and b as one number: its four bytes in memory order,
// the unused one (which SDL does not keep defined) cleared.
static_assert(sizeof(SDL_Color) == 4, "SDL_Color is r, g, b and one unused byte");
Uint32 rgb_of(const SDL_Color& c) {
  Uint32 v;
  std::memcpy(&v, &c, sizeof v);
  return v & (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0x00FFFFFFu : 0xFFFFFF00u);
}
int palette_size(const SDL_PixelFormat* f) {
  return f->palette && f->palette->colors ? std::clamp(f->palette->ncolors, 0, 256) : 0;
}
}  // namespace

bool DisplayFormat::is_display() const {
  const SDL_Surface* d = SDL_GetVideoSurface();
  if (!d || !d->format) return display == nullptr;
  const SDL_PixelFormat* f = d->format;
  if (display != d || surface_flags != display_surface_flags(d) || bits != f->BitsPerPixel ||
      bytes != f->BytesPerPixel || rmask != f->Rmask || gmask != f->Gmask || bmask != f->Bmask ||
      amask != f->Amask || ncolors != palette_size(f))
    return false;
  // One pass without early exit, which the compiler can do several entries
  // at a time: a sprite of an already-loaded sheet at 8 bpp asks this twice.
  Uint32 differ = 0;
  for (int i = 0; i < ncolors; ++i) differ |= colours[i] ^ rgb_of(f->palette->colors[i]);
  return differ == 0;
}

DisplayFormat DisplayFormat::of_display() {
  DisplayFormat d;
  const SDL_Surface* display = SDL_GetVideoSurface();
  if (!display || !display->format) return d;
  const SDL_PixelFormat* f = display->format;
  d.display = display;
  d.surface_flags = display_surface_flags(display);
  d.bits = f->BitsPerPixel;
  d.bytes = f->BytesPerPixel;
  d.rmask = f->Rmask;
  d.gmask = f->Gmask;
  d.bmask = f->Bmask;
  d.amask = f->Amask;
  d.ncolors = palette_size(f);
  for (int i = 0; i < d.ncolors; ++i) d.colours[i] = rgb_of(f->palette->colors[i]);
  return d;
}

bool FileStamp::operator==(const FileStamp& o) const {
  return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns &&
         ctime_ns == o.ctime_ns;
}

bool stamp_settled(const FileStamp& stamp, long long read_start_ns) {
  // A stamp taken in steps may lie up to a step before the change it marks.
  const long long changed = std::max(stamp.mtime_ns, stamp.ctime_ns) + g_stamp_step_ns - 1;
  return changed < read_start_ns - kSettleNs;
}

void set_stamp_step_for_tests(long long ns) { g_stamp_step_ns = std::max(ns, 1LL); }

// --- Registries ---------------------------------------------------------------
// Live objects by address; each removes itself when destroyed. Allocated once
// and never freed, so that sprites destroyed during exit still find them.

struct SheetRegistry {
  std::vector<Sheet*> sheets;  // registered ones only
  static SheetRegistry& get() {
    static SheetRegistry* r = new SheetRegistry;
    return *r;
  }
  // The registered sheet of the file of `stamp` in the display's current
  // format, if any.
  Sheet* find(const FileStamp& stamp) {
    for (Sheet* s : sheets)
      if (s->stamp_.device == stamp.device && s->stamp_.inode == stamp.inode &&
          s->format_.is_display())
        return s;
    return nullptr;
  }
  void add(Sheet* s) {
    sheets.push_back(s);
    s->registered_ = true;
  }
  void remove(Sheet* s) {
    if (!s->registered_) return;
    sheets.erase(std::find(sheets.begin(), sheets.end(), s));
    s->registered_ = false;
  }
  // Keeps `s` (which holds a stamp) for later sprites, in place of any live
  // sheet of an earlier version of the same file in the same format.
  static void publish(const std::shared_ptr<Sheet>& s, const FileStamp& stamp,
                      std::vector<Uint8> bytes_if_unsettled) {
    SheetRegistry& r = get();
    if (Sheet* old = r.find(stamp)) r.remove(old);  // s is in the display's format
    s->stamp_ = stamp;
    s->unsettled_bytes_ = std::move(bytes_if_unsettled);
    r.add(s.get());
  }
};

struct FrameRegistry {
  std::vector<std::pair<FrameSet*, std::weak_ptr<FrameSet>>> sets;
  static FrameRegistry& get() {
    static FrameRegistry* r = new FrameRegistry;
    return *r;
  }
  std::shared_ptr<FrameSet> find(const Sheet* sheet, const FrameSet::Grid& grid,
                                 const DisplayFormat& format, KeyState key) {
    for (auto& [set, weak] : sets)
      if (set->sheet().get() == sheet && set->grid() == grid && set->key() == key &&
          set->format() == format)
        return weak.lock();
    return nullptr;
  }
  void add(const std::shared_ptr<FrameSet>& s) { sets.emplace_back(s.get(), s); }
  void remove(const FrameSet* s) {
    sets.erase(
        std::remove_if(sets.begin(), sets.end(), [s](const auto& e) { return e.first == s; }),
        sets.end());
  }
};

// --- Sheets -------------------------------------------------------------------

Sheet::Sheet(SurfacePtr surface, const DisplayFormat& format)
    : surface_(std::move(surface)), format_(format) {
  ++g_live_sheets;
}

Sheet::~Sheet() {
  SheetRegistry::get().remove(this);
  --g_live_sheets;
}

std::shared_ptr<Sheet> share_sheet(const char* path) {
  if (!path || !SDL_GetVideoSurface()) return nullptr;
  // Loaded for this sprite alone, exactly as without sharing.
  const auto alone = [path]() -> std::shared_ptr<Sheet> {
    SurfacePtr surface = load_display_image(path);
    return surface ? std::make_shared<Sheet>(std::move(surface), DisplayFormat::of_display())
                   : nullptr;
  };
  struct stat st {};
  // Not a regular file, too large to read whole, or missing.
  if (stat(path, &st) != 0 || !shareable(st)) return alone();
  const FileStamp stamp = stamp_of(st);
  Sheet* known = SheetRegistry::get().find(stamp);
  if (known && known->stamp_ == stamp && known->unsettled_bytes_.empty())
    return known->shared_from_this();
  const long long read_start = wall_clock_ns();
  if (known && known->stamp_ == stamp) {
    FileContents contents;
    if (read_file(path, &contents) && contents.consistent && contents.stamp == known->stamp_ &&
        contents.bytes == known->unsettled_bytes_) {
      // The same bytes as when it was made; once the stamp has settled, any
      // later rewrite changes it, so the bytes need no comparing any more.
      if (stamp_settled(contents.stamp, read_start)) known->unsettled_bytes_ = {};
      return known->shared_from_this();
    }
  }
  LoadedFile file;
  if (!load_file(path, read_start, &file)) return alone();
  if (!file.surface) return nullptr;
  auto sheet = std::make_shared<Sheet>(std::move(file.surface), DisplayFormat::of_display());
  // A file that changed while it was read is not shared: its stamp may not
  // be that of what was decoded.
  if (file.consistent)
    SheetRegistry::publish(sheet, file.stamp,
                           file.settled ? std::vector<Uint8>() : std::move(file.bytes));
  return sheet;
}

// --- Frame sets ------------------------------------------------------------------

FrameSet::FrameSet(std::shared_ptr<Sheet> sheet, const Grid& grid, const DisplayFormat& format,
                   KeyState key, std::vector<SurfacePtr> frames)
    : sheet_(std::move(sheet)),
      grid_(grid),
      format_(format),
      key_(key),
      on_demand_(frames.empty()),
      frames_(std::move(frames)) {
  if (on_demand_) frames_.resize(static_cast<size_t>(grid.columns) * grid.rows);
  ++g_live_frame_sets;
}

SDL_Surface* FrameSet::frame(size_t i) const {
  if (!frames_[i] && on_demand_) frames_[i] = cut_frame(sheet_->surface(), grid_, i, key_);
  return frames_[i].get();
}

FrameSet::~FrameSet() {
  FrameRegistry::get().remove(this);
  frames_.clear();
  --g_live_frame_sets;
}

namespace {

// Registers a new set: cut on demand when `frames` is empty.
std::shared_ptr<FrameSet> publish(std::shared_ptr<Sheet> sheet, const FrameSet::Grid& grid,
                                  const DisplayFormat& format, KeyState key,
                                  std::vector<SurfacePtr> frames) {
  auto set = std::make_shared<FrameSet>(std::move(sheet), grid, format, key, std::move(frames));
  FrameRegistry::get().add(set);
  return set;
}

}  // namespace

std::shared_ptr<FrameSet> share_frames(const std::shared_ptr<Sheet>& sheet,
                                       const FrameSet::Grid& grid, const DisplayFormat& format,
                                       KeyState key) {
  if (!sheet) return nullptr;
  if (auto live = FrameRegistry::get().find(sheet.get(), grid, format, key)) return live;
  if (format == sheet->format()) return publish(sheet, grid, format, key, {});
  // The video mode changed since the sheet was loaded: the frames are in the
  // new display format, converted from the sheet as SDL converts it.
  if (!format.is_display()) return nullptr;
  SurfacePtr converted(SDL_DisplayFormat(sheet->surface()));
  if (!converted) return nullptr;
  make_opaque_picture(converted.get());
  std::vector<SurfacePtr> frames = cut_all(converted.get(), grid, key);
  if (frames.empty()) return nullptr;
  return publish(sheet, grid, format, key, std::move(frames));
}

std::shared_ptr<FrameSet> rekeyed(const std::shared_ptr<FrameSet>& frames, KeyState key) {
  if (!frames || frames->key() == key) return frames;
  if (frames->cuts_on_demand())
    return share_frames(frames->sheet(), frames->grid(), frames->format(), key);
  if (auto live =
          FrameRegistry::get().find(frames->sheet().get(), frames->grid(), frames->format(), key))
    return live;
  std::vector<SurfacePtr> copies;
  copies.reserve(frames->count());
  for (size_t i = 0; i < frames->count(); ++i) {
    SDL_Surface* from = frames->frame(i);
    SurfacePtr to = from ? cut_frame(from, {1, 1, from->w, from->h}, 0, key) : nullptr;
    if (!to) return nullptr;
    copies.push_back(std::move(to));
  }
  return publish(frames->sheet(), frames->grid(), frames->format(), key, std::move(copies));
}

size_t live_sheets() { return g_live_sheets; }
size_t live_frame_sets() { return g_live_frame_sets; }

}  // namespace zk
