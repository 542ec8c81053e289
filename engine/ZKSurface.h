// Surface ownership and image loading shared by the sprite and font engines.
#pragma once
#include <SDL.h>
#include <cstring>
#include <memory>

namespace zk {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// An owned SDL surface, freed with SDL_FreeSurface.
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Makes a freshly converted display-format image a plain opaque picture:
// no per-surface alpha (kept from a file that had one, it makes blits blend),
// and pixel bits outside the channel masks cleared (keys compare whole values).
inline void make_opaque_picture(SDL_Surface* s) {
  // The conversion keeps the alpha flag of a file with an alpha mask (which
  // sdl12-compat gives every 32-bit BMP): blits then blend, and on an 8-bit
  // display draw nothing. Spare bits keep what the conversion left there
  // (sdl12-compat sets them from 5-6-5 files, classic SDL copies a file's
  // fourth byte): such a black pixel would not equal black's key.
  SDL_SetAlpha(s, 0, SDL_ALPHA_OPAQUE);
  const SDL_PixelFormat* f = s->format;
  const Uint32 used = f->Rmask | f->Gmask | f->Bmask | f->Amask;
  const bool spare_bits = (f->BytesPerPixel == 2 && (used & 0xFFFFu) != 0xFFFFu) ||
                          (f->BytesPerPixel == 4 && used != 0xFFFFFFFFu);
  if (!spare_bits || SDL_LockSurface(s) != 0) return;
  // Row by row, one width at a time, so that the compiler can do many
  // pixels at once: a first sprite pays this for its whole sheet.
  for (int y = 0; y < s->h; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    if (f->BytesPerPixel == 2) {
      for (int x = 0; x < s->w; ++x) {
        Uint16 v;
        std::memcpy(&v, row + 2 * x, 2);
        v = static_cast<Uint16>(v & used);
        std::memcpy(row + 2 * x, &v, 2);
      }
    } else {
      for (int x = 0; x < s->w; ++x) {
        Uint32 v;
        std::memcpy(&v, row + 4 * x, 4);
        v &= used;
        std::memcpy(row + 4 * x, &v, 4);
      }
    }
  }
  SDL_UnlockSurface(s);
}

// Whether a decoded surface has a pixel format SDL can convert: bytes per
// pixel that match its bits, and a palette at 8 bits or fewer.
inline bool is_convertible(const SDL_Surface* s) {
  // Classic SDL's BMP loader keeps the file's 16-bit bit count in 8-bit
  // fields, so a count above 255 can leave either; converting such a format
  // reads through a null palette or past the pixels.
  const SDL_PixelFormat* f = s->format;
  return f && f->BytesPerPixel >= 1 && f->BytesPerPixel <= 4 &&
         f->BytesPerPixel == (f->BitsPerPixel + 7) / 8 && (f->BitsPerPixel > 8 || f->palette);
}

// A copy of `image` in the display surface's format, as an opaque picture;
// null when SDL cannot make it.
inline SurfacePtr convert_to_display(SDL_Surface* image) {
  SurfacePtr converted(SDL_DisplayFormat(image));
  if (converted) make_opaque_picture(converted.get());
  return converted;
}

// Decodes a BMP from an open stream (closed here) and converts it as
// load_display_image does; null when `rw` is null or that fails.
inline SurfacePtr load_display_image_rw(SDL_RWops* rw) {
  if (!rw) return nullptr;
  SurfacePtr loaded(SDL_LoadBMP_RW(rw, 1));  // closes the stream
  if (!loaded) return nullptr;
  if (!is_convertible(loaded.get())) {
    SDL_SetError("unsupported pixel format in BMP file");
    return nullptr;
  }
  return convert_to_display(loaded.get());
}

// Reads the BMP file at `path` and converts it to the display surface's
// format as an opaque picture, freeing the surface as decoded. Null, with
// SDL_GetError() saying why, when that fails (no video mode set, for one).
inline SurfacePtr load_display_image(const char* path) {
  if (!SDL_GetVideoSurface()) {
    SDL_SetError("no video mode is set: images are converted to the display's format, so call "
                 "SDL_SetVideoMode before making sprites, sheets and fonts");
    return nullptr;
  }
  if (!path) {
    SDL_SetError("no image file named (null path)");
    return nullptr;
  }
  return load_display_image_rw(SDL_RWFromFile(path, "rb"));
}

}  // namespace zk
