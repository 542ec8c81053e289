// A shared library with the whole engine linked into it, as a program's
// plug-in or a language binding would carry it: it only links when every
// object of libzkengine.a is position-independent.
#include <SDL.h>

#include "ZKFont.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

// Draws the sheet at (x, y) on the display, black transparent, through a
// sprite of a loaded sheet and a sprite of the file, and a line of text
// through a font of the same sheet; returns how many of the four steps
// worked (the two sprites loaded and met each other, the font loaded).
extern "C" int zkengine_library_draw(const char* sheet_file, int x, int y) {
  int worked = 0;
  ZKSprite a(ZKSheet::load(sheet_file), 1, 1);
  ZKSprite b(sheet_file, 1, 1);
  for (ZKSprite* s : {&a, &b}) {
    worked += s->is_loaded();
    s->set_transparent_colour(0, 0, 0);
    s->set_world_position(x, y);
    s->update_everything();
  }
  worked += a.pp_collision(&b);
  ZKFont font(sheet_file, nullptr);
  worked += font.is_loaded();
  return worked;
}
