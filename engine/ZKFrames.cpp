#include "ZKFrames.h"

#include <algorithm>
#include <cstring>

namespace zk {

namespace {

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

// Frame k of `grid` cut from `source`, which is never keyed: the part of
// its cell that lies on the source, rows copied as they are (so pixels,
// spare bits included, are those SDL's conversion gives); the rest, on a cut
// into more cells than the source has, black, what a blank converted
// surface holds. Cells are addressed in 64 bits: a row of cells may start
// beyond a blit rectangle's 16-bit reach. Null when a surface cannot be made.
SurfacePtr cut_frame(SDL_Surface* source, const Grid& grid, size_t k, KeyState key) {
  SurfacePtr frame = blank_like(source, grid.frame_width, grid.frame_height);
  if (!frame) return nullptr;
  const long long column = static_cast<long long>(k % grid.columns);
  const long long row = static_cast<long long>(k / grid.columns);
  const long long x0 = grid.frame_width * column, y0 = grid.frame_height * row;
  const long long w = std::min<long long>(grid.frame_width, std::max(0LL, source->w - x0));
  const long long h = std::min<long long>(grid.frame_height, std::max(0LL, source->h - y0));
  if (w < grid.frame_width || h < grid.frame_height)
    SDL_FillRect(frame.get(), nullptr, SDL_MapRGB(source->format, 0, 0, 0));
  if (w > 0 && h > 0) {
    SDL_LockSurface(source);  // a hardware surface's pixels are only there while locked
    SDL_LockSurface(frame.get());
    const bool ok = source->pixels && frame->pixels;
    const int bpp = source->format->BytesPerPixel;
    for (long long r = 0; ok && r < h; ++r)
      std::memcpy(static_cast<Uint8*>(frame->pixels) + r * frame->pitch,
                  static_cast<const Uint8*>(source->pixels) + (y0 + r) * source->pitch + x0 * bpp,
                  static_cast<size_t>(w * bpp));
    SDL_UnlockSurface(frame.get());
    SDL_UnlockSurface(source);
    if (!ok) return nullptr;
  }
  if (key.keyed) SDL_SetColorKey(frame.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL, key.key);
  return frame;
}

}  // namespace

FrameSet::FrameSet(std::shared_ptr<ZKSheet> sheet, const Grid& grid, KeyState key)
    : sheet_(std::move(sheet)),
      grid_(grid),
      key_(key),
      frames_(static_cast<size_t>(grid.columns) * grid.rows) {}

std::shared_ptr<FrameSet> FrameSet::of(const std::shared_ptr<ZKSheet>& sheet, const Grid& grid,
                                       KeyState key) {
  if (!sheet) return nullptr;
  std::vector<std::weak_ptr<FrameSet>>& table = sheet->frame_sets();
  for (const std::weak_ptr<FrameSet>& w : table) {
    std::shared_ptr<FrameSet> set = w.lock();
    if (set && set->grid_ == grid && set->key_ == key) return set;
  }
  // Sets no sprite holds any more leave the table as a new one joins it.
  table.erase(std::remove_if(table.begin(), table.end(), [](const auto& w) { return w.expired(); }),
              table.end());
  auto set = std::make_shared<FrameSet>(sheet, grid, key);
  table.push_back(set);
  return set;
}

SDL_Surface* FrameSet::frame(size_t i) {
  if (!frames_[i]) frames_[i] = cut_frame(sheet_->surface(), grid_, i, key_);
  return frames_[i].get();
}

}  // namespace zk
