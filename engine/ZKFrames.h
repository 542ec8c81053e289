// Engine-internal (not installed): the frames cut from a sheet. A FrameSet
// is one grid of one sheet with one colour-key state; it cuts each frame
// when first asked for, straight from the sheet in the sheet's display
// format, and a frame once cut never changes. With each frame it makes the
// frame's mask, the bits of its opaque pixels, which the pixel-exact
// collision test reads instead of the frame. Sprites of one sheet in the
// same state share one set, found in the sheet's frame table; it lives as
// long as some sprite holds it. Not thread-safe.
#pragma once
#include <SDL.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ZKSheet.h"
#include "ZKSurface.h"

namespace zk {

// Cells of frame_width x frame_height pixels, numbered row by row.
struct Grid {
  unsigned int columns = 1, rows = 1;
  int frame_width = 0, frame_height = 0;
  bool operator==(const Grid& o) const {
    return columns == o.columns && rows == o.rows && frame_width == o.frame_width &&
           frame_height == o.frame_height;
  }
};

// Unkeyed, or keyed (with run-length acceleration) with `key`, a pixel value
// of the sheet's format.
struct KeyState {
  bool keyed = false;
  Uint32 key = 0;
  bool operator==(const KeyState& o) const { return keyed == o.keyed && (!keyed || key == o.key); }
};

// The pixel value stored at p, `bytes` (1 to 4) wide, in the machine's order.
inline Uint32 load_pixel(const Uint8* p, int bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      Uint16 v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      if (SDL_BYTEORDER == SDL_LIL_ENDIAN)
        return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
      return Uint32(p[2]) | Uint32(p[1]) << 8 | Uint32(p[0]) << 16;
    default: {
      Uint32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// The opaque pixels of a frame of w x h pixels: one bit a pixel, bit
// y * w + x of the stream for pixel (x, y), rows one after the other with no
// padding between them; bit i of the stream is bit i % 8 of byte i / 8. A
// pixel is opaque when its value differs from the key. The bytes run 7 past
// the last bit's (always 0), so that any bit of the stream starts an 8-byte
// read that stays inside them.
using MaskPtr = std::unique_ptr<Uint8[]>;

// Bytes a mask of w x h pixels takes (w, h > 0).
inline size_t mask_bytes(int w, int h) {
  return (static_cast<size_t>(w) * static_cast<size_t>(h) + 7) / 8 + 7;
}

// The mask of `frame` with `key`, or null when the frame's pixels cannot be
// reached or memory runs out. The frame must not be run-length encoded.
MaskPtr make_mask(SDL_Surface* frame, Uint32 key);

// Where a mask is read: the mask of a frame `width` pixels wide, and the
// frame pixel (x, y) that the region's top-left corner falls on.
struct MaskAt {
  const Uint8* bits;
  int width;
  long long x, y;
};

// Whether some position of a region of `cols` x `rows` pixels is opaque in
// both masks, each read from its own corner. Nothing when the region is
// empty; the region must lie inside both frames.
bool masks_meet(const MaskAt& a, const MaskAt& b, long long cols, long long rows);

class FrameSet {
 public:
  // The live set of `sheet` for `grid` and `key`, or a new one with nothing
  // cut yet; null without a sheet.
  static std::shared_ptr<FrameSet> of(const std::shared_ptr<ZKSheet>& sheet, const Grid& grid,
                                      KeyState key);
  FrameSet(std::shared_ptr<ZKSheet> sheet, const Grid& grid, KeyState key);
  FrameSet(const FrameSet&) = delete;
  FrameSet& operator=(const FrameSet&) = delete;

  // Frame i (below columns x rows), cut now if it was not yet; null when its
  // surface or its mask cannot be made.
  SDL_Surface* frame(size_t i);
  // The mask of frame i (mask_bytes(frame_width, frame_height) bytes), made
  // with it; null while the frame is not cut, or when it could not be.
  const Uint8* mask(size_t i) const { return masks_[i].get(); }
  // The pixel value the masks count as transparent: the key, or 0 (what a
  // sprite's colour key is until it is set) for an unkeyed set.
  Uint32 mask_key() const { return key_.keyed ? key_.key : 0; }

 private:
  std::shared_ptr<ZKSheet> sheet_;  // what the frames are cut from
  Grid grid_;
  KeyState key_;
  std::vector<SurfacePtr> frames_;  // null: not cut yet
  std::vector<MaskPtr> masks_;      // frame i's mask, made with it
};

}  // namespace zk
