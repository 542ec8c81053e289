#include "ZKSheet.h"

#include <algorithm>
#include <cstring>

namespace {

int palette_size(const SDL_PixelFormat* f) {
  return f->palette && f->palette->colors ? std::clamp(f->palette->ncolors, 0, 256) : 0;
}

}  // namespace

ZKSheet::Format ZKSheet::Format::of_display() {
  Format d;
  const SDL_Surface* display = SDL_GetVideoSurface();
  if (!display || !display->format) return d;
  const SDL_PixelFormat* f = display->format;
  d.display = display;
  d.bits = f->BitsPerPixel;
  d.rmask = f->Rmask;
  d.gmask = f->Gmask;
  d.bmask = f->Bmask;
  d.amask = f->Amask;
  d.colours.assign(f->palette ? f->palette->colors : nullptr,
                   f->palette ? f->palette->colors + palette_size(f) : nullptr);
  return d;
}

bool ZKSheet::Format::is_display() const {
  const SDL_Surface* d = SDL_GetVideoSurface();
  if (!d || !d->format) return false;
  const SDL_PixelFormat* f = d->format;
  if (display != d || bits != f->BitsPerPixel || rmask != f->Rmask || gmask != f->Gmask ||
      bmask != f->Bmask || amask != f->Amask ||
      colours.size() != static_cast<size_t>(palette_size(f)))
    return false;
  // Byte for byte, the unused fourth byte of each entry included (it only
  // changes when the palette is set): a palette that differs there alone
  // costs a needless conversion, never a wrong frame. Every further sprite
  // of a sheet at 8 bpp asks this, and memcmp is quickest.
  return colours.empty() ||
         std::memcmp(colours.data(), f->palette->colors, colours.size() * sizeof(SDL_Color)) == 0;
}

ZKSheet::ZKSheet(zk::SurfacePtr surface) : format_(Format::of_display()) { surface_.swap(surface); }

ZKSheet::~ZKSheet() = default;

std::shared_ptr<ZKSheet> ZKSheet::load(const char* image_file) {
  std::shared_ptr<ZKSheet> sheet(new ZKSheet(zk::load_display_image(image_file)));
  if (!sheet->surface_) return nullptr;
  sheet->file_ = image_file;
  return sheet;
}

std::shared_ptr<ZKSheet> ZKSheet::for_display(const std::shared_ptr<ZKSheet>& sheet) {
  if (!sheet || sheet->format_.is_display()) return sheet;
  const std::shared_ptr<ZKSheet>& loaded = sheet->origin_ ? sheet->origin_ : sheet;
  if (loaded->format_.is_display()) return loaded;
  std::shared_ptr<ZKSheet> converted = loaded->converted_.lock();
  if (converted && converted->format_.is_display()) return converted;
  if (!SDL_GetVideoSurface()) return nullptr;
  // Read again, as a sheet loaded now would be: converting the image as
  // loaded would keep the colours of the old depth or palette.
  // A file gone, or no longer readable, since it was loaded: the image as
  // loaded, converted (its colours then keep the old depth or palette).
  SDL_RWops* rw = SDL_RWFromFile(loaded->file_.c_str(), "rb");
  converted.reset(new ZKSheet(rw ? zk::load_display_image_rw(rw)
                                 : zk::convert_to_display(loaded->surface_.get())));
  if (!converted->surface_) return nullptr;
  converted->origin_ = loaded;
  loaded->converted_ = converted;
  return converted;
}
