#include "ZKFrames.h"

#include <algorithm>
#include <cstring>
#include <new>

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
// beyond a blit rectangle's 16-bit reach. Not keyed yet. Null when a surface
// cannot be made.
SurfacePtr cut_frame(SDL_Surface* source, const Grid& grid, size_t k) {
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
  return frame;
}

// Eight bytes of a mask from `p` on, as one number whose bit i is bit i of
// the stream there.
inline Uint64 load_bits(const Uint8* p) {
  Uint64 v;
  std::memcpy(&v, p, 8);
  return SDL_SwapLE64(v);
}

// The stream's bits p, p + 1, ... as bits 0, 1, ...: at least 57 of them.
inline Uint64 bits_from(const Uint8* mask, size_t p) { return load_bits(mask + p / 8) >> (p % 8); }

// ORs the 8 bits of `byte` into the stream from bit p on.
inline void put_byte(Uint8* mask, size_t p, unsigned int byte) {
  const unsigned int spread = byte << (p % 8);
  mask[p / 8] = static_cast<Uint8>(mask[p / 8] | (spread & 0xFF));
  mask[p / 8 + 1] = static_cast<Uint8>(mask[p / 8 + 1] | (spread >> 8));
}

// Packs the opaque bits of `s` (locked, B bytes a pixel) into `out` (all 0),
// the rows one after the other, eight pixels at a time where a row has them.
template <int B>
void pack_mask(const SDL_Surface* s, Uint32 key, Uint8* out) {
  size_t p = 0;  // bit of the stream
  for (int y = 0; y < s->h; ++y) {
    const Uint8* pixel = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    int x = 0;
    for (; x + 8 <= s->w; x += 8, pixel += 8 * B, p += 8) {
      unsigned int byte = 0;
      for (int i = 0; i < 8; ++i)
        byte |= static_cast<unsigned int>(load_pixel(pixel + i * B, B) != key) << i;
      if (byte) put_byte(out, p, byte);
    }
    for (; x < s->w; ++x, pixel += B, ++p)
      if (load_pixel(pixel, B) != key) out[p / 8] = static_cast<Uint8>(out[p / 8] | 1u << (p % 8));
  }
}

}  // namespace

MaskPtr make_mask(SDL_Surface* frame, Uint32 key) {
  if (!frame || frame->w <= 0 || frame->h <= 0) return nullptr;
  const size_t bytes = mask_bytes(frame->w, frame->h);
  MaskPtr mask(new (std::nothrow) Uint8[bytes]());
  if (!mask) return nullptr;
  SDL_LockSurface(frame);
  const bool ok = frame->pixels != nullptr;
  if (ok) {
    switch (frame->format->BytesPerPixel) {
      case 1: pack_mask<1>(frame, key, mask.get()); break;
      case 2: pack_mask<2>(frame, key, mask.get()); break;
      case 3: pack_mask<3>(frame, key, mask.get()); break;
      default: pack_mask<4>(frame, key, mask.get()); break;
    }
  }
  SDL_UnlockSurface(frame);
  return ok ? std::move(mask) : nullptr;
}

bool masks_meet(const MaskAt& a, const MaskAt& b, long long cols, long long rows) {
  if (cols <= 0 || rows <= 0) return false;
  size_t pa = static_cast<size_t>(a.y) * static_cast<size_t>(a.width) + static_cast<size_t>(a.x);
  size_t pb = static_cast<size_t>(b.y) * static_cast<size_t>(b.width) + static_cast<size_t>(b.x);
  const size_t step_a = static_cast<size_t>(a.width), step_b = static_cast<size_t>(b.width);
  constexpr long long kChunk = 56;  // bits_from gives at least 57
  if (cols <= kChunk) {
    // One read of each mask a row: the game's bat and ball, and most pairs.
    const Uint64 keep = (Uint64(1) << cols) - 1;
    for (long long r = 0; r < rows; ++r, pa += step_a, pb += step_b)
      if (bits_from(a.bits, pa) & bits_from(b.bits, pb) & keep) return true;
    return false;
  }
  for (long long r = 0; r < rows; ++r, pa += step_a, pb += step_b) {
    for (long long c = 0; c < cols; c += kChunk) {
      const long long n = std::min(cols - c, kChunk);
      const Uint64 keep = (Uint64(1) << n) - 1;
      const size_t at = static_cast<size_t>(c);
      if (bits_from(a.bits, pa + at) & bits_from(b.bits, pb + at) & keep) return true;
    }
  }
  return false;
}

FrameSet::FrameSet(std::shared_ptr<ZKSheet> sheet, const Grid& grid, KeyState key)
    : sheet_(std::move(sheet)),
      grid_(grid),
      key_(key),
      frames_(static_cast<size_t>(grid.columns) * grid.rows),
      masks_(frames_.size()) {}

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
  if (frames_[i]) return frames_[i].get();
  SurfacePtr frame = cut_frame(sheet_->surface(), grid_, i);
  // The mask is read from the frame before it is keyed: a run-length
  // encoded frame has no pixels until locked, and locking decodes it.
  MaskPtr mask = frame ? make_mask(frame.get(), mask_key()) : nullptr;
  if (!mask) return nullptr;  // a frame without its mask is no frame
  if (key_.keyed) SDL_SetColorKey(frame.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL, key_.key);
  frames_[i] = std::move(frame);
  masks_[i] = std::move(mask);
  return frames_[i].get();
}

}  // namespace zk
