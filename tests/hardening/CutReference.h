// The frame the cutting rule gives, made through SDL's own calls, for tests
// to compare the engine's frames with.
#pragma once
#include <SDL.h>

#include "ZKSurface.h"

// The w x h cell at (x, y) of `sheet` as a frame: a blank surface of the
// display's flags and depth with four channel masks, converted to the
// display format, its alpha flag dropped, the sheet cell blitted onto it
// (parts of the cell off the sheet keep what the conversion left).
inline zk::SurfacePtr converted_blank_frame(SDL_Surface* sheet, int x, int y, int w, int h) {
  SDL_Surface* display = SDL_GetVideoSurface();
  zk::SurfacePtr temporary(SDL_CreateRGBSurface(display->flags, w, h, display->format->BitsPerPixel,
                                                0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000));
  if (!temporary) return nullptr;
  zk::SurfacePtr frame(SDL_DisplayFormat(temporary.get()));
  if (!frame) return nullptr;
  SDL_SetAlpha(frame.get(), 0, SDL_ALPHA_OPAQUE);
  SDL_Rect cell = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
  SDL_Rect at = {0, 0, 0, 0};
  SDL_UpperBlit(sheet, &cell, frame.get(), &at);
  return frame;
}
