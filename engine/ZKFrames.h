// Engine-internal (not installed): the frames cut from a sheet. A FrameSet
// is one grid of one sheet with one colour-key state; it cuts each frame
// when first asked for, straight from the sheet in the sheet's display
// format, and a frame once cut never changes. Sprites of one sheet in the
// same state share one set, found in the sheet's frame table; it lives as
// long as some sprite holds it. Not thread-safe.
#pragma once
#include <SDL.h>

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
  // surface cannot be made.
  SDL_Surface* frame(size_t i);

 private:
  std::shared_ptr<ZKSheet> sheet_;  // what the frames are cut from
  Grid grid_;
  KeyState key_;
  std::vector<SurfacePtr> frames_;  // null: not cut yet
};

}  // namespace zk
