// ZKSheet: one BMP image read once and converted to the display format, for
// any number of sprites to share (ZKSprite's handle constructor). Whatever a
// sheet holds is freed with the last handle or sprite that uses it.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "ZKSurface.h"

namespace zk {
class FrameSet;
}

class ZKSheet {
 public:
  // Reads the BMP file and converts it to the display surface's format, as a
  // sprite's file constructor does. Null when that fails; SDL_GetError() says why.
  static std::shared_ptr<ZKSheet> load(const char* image_file);
  ZKSheet(const ZKSheet&) = delete;
  ZKSheet& operator=(const ZKSheet&) = delete;
  ~ZKSheet();

  // The image's size in pixels.
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }

  // --- What the sprite engine cuts its frames from ---------------------------
  // The image in the display format of its conversion; never keyed, never null.
  SDL_Surface* surface() const { return surface_.get(); }
  // That format is still the display's: the same display surface and pixel
  // format, palette included.
  bool in_display_format() const { return format_.is_display(); }
  // `sheet` when it is in the display's current format; else the loaded sheet
  // it is, or was converted from, when that is; else that sheet's file read
  // again in the current format, or the image as loaded converted to it when
  // the file cannot be opened (made once and shared while it lives). Null
  // when it cannot be made, or without a sheet.
  static std::shared_ptr<ZKSheet> for_display(const std::shared_ptr<ZKSheet>& sheet);
  // The frame table: the live frame sets cut from this sheet, kept and read
  // by zk::FrameSet alone (engine/ZKFrames.h).
  std::vector<std::weak_ptr<zk::FrameSet>>& frame_sets() { return frame_sets_; }
  // ---------------------------------------------------------------------------

 private:
  // What SDL_DisplayFormat's result depends on: the display surface (a new
  // video mode gets new frames even where the format looks the same) and its
  // pixel format, palette included.
  struct Format {
    const SDL_Surface* display = nullptr;
    Uint8 bits = 0;
    Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;
    std::vector<SDL_Color> colours;  // the palette (8 bpp), else empty
    static Format of_display();
    bool is_display() const;  // equal to of_display(), without making one
  };

  // Holds `surface`, which may be null only until load or for_display drops
  // the sheet.
  explicit ZKSheet(zk::SurfacePtr surface);

  zk::SurfacePtr surface_;  // the whole image in format_; never keyed
  Format format_;           // the display's when the image was converted
  std::string file_;        // what a loaded sheet was read from
  // A sheet read again for another format keeps the loaded sheet it stands
  // for, and every later format starts from that one, so a mode changed back
  // to the first finds its image again.
  std::shared_ptr<ZKSheet> origin_;   // null for a loaded sheet
  std::weak_ptr<ZKSheet> converted_;  // of a loaded sheet: its latest conversion
  // The frame table: the live frame sets cut from this sheet (see ZKFrames.h).
  std::vector<std::weak_ptr<zk::FrameSet>> frame_sets_;
};
