// Engine-internal: what sprites made from one image file share. Not part of
// the engine's interface (ZKSprite.h is); the tests include it to look inside.
//
// A Sheet is a decoded image in one display format; a FrameSet is the frames
// cut from a sheet for one grid, in one display format, with one colour-key
// state. Both are shared through shared_ptr: each lives exactly as long as
// some sprite (or, for a sheet, a frame set) holds it, and a registry of the
// live ones, which holds no reference, lets a new sprite find them. A sheet
// never changes; a frame set in the sheet's own format cuts each frame when
// it is first asked for, and a frame once cut never changes. None of this is
// thread-safe.
//
// A sprite that wants something different (another key, another grid,
// another display format) gets another frame set, shared with the sprites in
// that same state or made for it alone; nothing shared is ever changed.
#pragma once
#include <SDL.h>
#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "ZKSurface.h"

class ZKSprite;

namespace zk {

// Everything the conversion to the display format depends on: the display
// surface itself (a new video mode makes new frames even where its format
// looks the same), whether frames become hardware surfaces, and the pixel
// format's contents, palette included. The contents are compared because
// classic SDL may give a new display surface the old one's address.
struct DisplayFormat {
  const SDL_Surface* display = nullptr;  // null: no video mode is set
  Uint32 surface_flags = 0;              // SDL_HWSURFACE or 0
  Uint8 bits = 0, bytes = 0;
  Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;
  int ncolors = 0;  // palette entries (8 bpp), else 0
  // Each palette entry's r, g and b: its SDL_Color's four bytes read as one
  // number, without the unused fourth byte (see rgb_of).
  std::array<Uint32, 256> colours{};
  bool operator==(const DisplayFormat& o) const;
  bool operator!=(const DisplayFormat& o) const { return !(*this == o); }
  static DisplayFormat of_display();  // the current display's
  // Whether this is the current display's (of_display() == *this), without
  // making a copy of that.
  bool is_display() const;
};

// A file's contents as stat sees them. Any change of the contents on a local
// file system changes the change time (ctime), which no program can set.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtime_ns = 0, ctime_ns = 0;  // ns since the epoch
  bool operator==(const FileStamp& o) const;
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// Time stamps of a file changed less than this before it was read (ns) may
// be followed by a rewrite that keeps them: the kernel stamps files from a
// clock that moves in ticks of a few ms, FAT keeps modification times in
// steps of 2 s, and the wall clock may be set back a little. Such a file's
// bytes are compared again on every reuse, until a comparison made once the
// stamp has settled.
constexpr long long kSettleNs = 3'000'000'000;
// Whether contents read at `read_start_ns` (wall clock, taken before the
// file was opened) can only have changed if the stamp changed too.
bool stamp_settled(const FileStamp& stamp, long long read_start_ns);
// For tests: stamps are taken in steps of `ns` (default 1), as on a file
// system with coarse time stamps, where a quick rewrite keeps its stamp.
void set_stamp_step_for_tests(long long ns);

class Sheet;
std::shared_ptr<Sheet> share_sheet(const char* path);

class Sheet : public std::enable_shared_from_this<Sheet> {
 public:
  Sheet(SurfacePtr surface, const DisplayFormat& format);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  // The whole image in format(); never keyed, never run-length encoded.
  SDL_Surface* surface() const { return surface_.get(); }
  const DisplayFormat& format() const { return format_; }

 private:
  friend struct SheetRegistry;
  friend std::shared_ptr<Sheet> share_sheet(const char* path);
  SurfacePtr surface_;
  DisplayFormat format_;
  bool registered_ = false;  // found by new sprites of the same file
  FileStamp stamp_;
  // While the stamp is not yet settled: the file's bytes, to compare with.
  std::vector<Uint8> unsettled_bytes_;
};

// The colour-key state of a frame set: unkeyed, or keyed (with run-length
// acceleration) with `key`, a pixel value of the frames' format.
struct KeyState {
  bool keyed = false;
  Uint32 key = 0;
  bool operator==(const KeyState& o) const { return keyed == o.keyed && (!keyed || key == o.key); }
};

// Frames numbered row by row, cut from `sheet` in `format`: each when first
// asked for where `format` is the sheet's own, else all when the set is made.
class FrameSet {
 public:
  struct Grid {
    unsigned int columns = 1, rows = 1;
    int frame_width = 0, frame_height = 0;  // pixels
    bool operator==(const Grid& o) const {
      return columns == o.columns && rows == o.rows && frame_width == o.frame_width &&
             frame_height == o.frame_height;
    }
  };
  // `frames` holds every frame, or is empty: then each is cut from the
  // sheet (whose format `format` must be) when first asked for.
  FrameSet(std::shared_ptr<Sheet> sheet, const Grid& grid, const DisplayFormat& format,
           KeyState key, std::vector<SurfacePtr> frames);
  ~FrameSet();
  FrameSet(const FrameSet&) = delete;
  FrameSet& operator=(const FrameSet&) = delete;
  size_t count() const { return frames_.size(); }
  // Frame i (below count()), cut now if it was not yet; null when its
  // surface cannot be made.
  SDL_Surface* frame(size_t i) const;
  // Whether frames are cut from the sheet as asked for.
  bool cuts_on_demand() const { return on_demand_; }
  const std::shared_ptr<Sheet>& sheet() const { return sheet_; }
  const Grid& grid() const { return grid_; }
  const DisplayFormat& format() const { return format_; }
  KeyState key() const { return key_; }

 private:
  std::shared_ptr<Sheet> sheet_;  // what the frames were cut from
  Grid grid_;
  DisplayFormat format_;
  KeyState key_;
  bool on_demand_;
  mutable std::vector<SurfacePtr> frames_;  // null: not cut yet
};

// The sheet of `path` in the current display format: a live one when one was
// made from the same file contents (same file, same stamp, and for a stamp
// not yet settled the same bytes) in the same format, else the file read and
// converted anew. Null when no video mode is set or the file cannot be read
// or decoded. Only regular files of at most kMaxSharedFile bytes are shared;
// other paths are loaded for the caller alone.
constexpr off_t kMaxSharedFile = 32 << 20;
std::shared_ptr<Sheet> share_sheet(const char* path);

// The frames of `sheet` for `grid` in `format` with key state `key`: a live
// set in that state, or a new one. `format` is the sheet's own (frames cut
// on demand) or the current display's (all converted and cut now). Null
// when a surface cannot be made.
std::shared_ptr<FrameSet> share_frames(const std::shared_ptr<Sheet>& sheet,
                                       const FrameSet::Grid& grid, const DisplayFormat& format,
                                       KeyState key);
// The frames of `frames` with key state `key` instead: a live set in that
// state, or a new one (cutting on demand, or a copy of a converted set).
// Null when a surface cannot be made.
std::shared_ptr<FrameSet> rekeyed(const std::shared_ptr<FrameSet>& frames, KeyState key);

// Live objects, for tests: every Sheet and FrameSet that exists.
size_t live_sheets();
size_t live_frame_sets();

// For tests: a sprite's shown frame surface (cut if not yet cut), and what it
// holds (null without frames); both find pending frames first.
struct SpriteAccess {
  static SDL_Surface* shown_surface(const ZKSprite& s);
  static const FrameSet* frames(const ZKSprite& s);
  static const Sheet* sheet(const ZKSprite& s);
};

}  // namespace zk
