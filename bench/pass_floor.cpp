// The floor of one game pass: only the SDL work a pass cannot avoid, on the
// game's own assets, with the game's own start-up:
//   pass_floor DEPTH PASSES TRACE
// Each pass polls one event, blits the background, blits the glyphs of the
// two scores, blits the ball, the right bat and the left bat (colour-keyed,
// run-length accelerated frames), and flips. TRACE is what `pass_driver
// --trace` wrote for the same depth: where the game drew each sprite and
// which scores it showed in every pass, so that the floor makes the same
// blits at the same places (a sprite blit's cost depends on where it lands
// and how it is clipped, a glyph's on its digit). The whole trace is read and
// turned into blit lists during start-up, whatever PASSES is, so a pass here
// costs its blits and a few table look-ups, and the start-up cancels when two
// pass counts are compared.
//
// What the game's pass does on top of this floor is its own work: the pad
// translation, moving the bats, the rules (including pp_collision of a bat
// against the ball whenever the direction test passes, which locks both
// frames when the boxes meet), formatting the scores, the sprites' timers and
// screen mapping, and the 5 ms sleep (free on the fake clock).
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "FrameSurface.h"
#include "ZKSurface.h"

namespace {

// One pass as the game drew it, pixels.
struct PassPlan {
  Sint16 ball_x, ball_y, right_x, right_y, left_x, left_y;
  Uint16 left_score, right_score;
};

struct Glyph {
  SDL_Rect source;  // the cell in the glyph sheet
  Sint16 x;         // pen position in pixels
};

// The glyphs of `n` in decimal starting at pen x, as the font lays them out.
std::vector<Glyph> lay_out(int n, int x, const Uint8* advance) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", n);
  std::vector<Glyph> glyphs;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    Glyph g;
    g.source.x = static_cast<Sint16>((*p % 16) * 16);
    g.source.y = static_cast<Sint16>((*p / 16) * 16);
    g.source.w = g.source.h = 16;
    g.x = static_cast<Sint16>(x);
    glyphs.push_back(g);
    x += advance[*p];
  }
  return glyphs;
}

void blit_frame(SDL_Surface* frame, SDL_Surface* screen, Sint16 x, Sint16 y) {
  SDL_Rect source = {0, 0, static_cast<Uint16>(frame->w), static_cast<Uint16>(frame->h)};
  SDL_Rect at = {x, y, 0, 0};
  SDL_UpperBlit(frame, &source, screen, &at);
}

void blit_glyphs(SDL_Surface* sheet, SDL_Surface* screen, const std::vector<Glyph>& glyphs) {
  for (const Glyph& g : glyphs) {
    SDL_Rect source = g.source;
    SDL_Rect at = {g.x, 5, 16, 16};  // the score row
    SDL_UpperBlit(sheet, &source, screen, &at);
  }
}

int fail(const char* what) {
  std::fprintf(stderr, "pass_floor: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pass_floor DEPTH PASSES TRACE\n");
    return 2;
  }
  const int depth = std::atoi(argv[1]);
  const long passes = std::atol(argv[2]);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::vector<PassPlan> plan;
  {
    std::FILE* in = std::fopen(argv[3], "r");
    if (!in) return fail("cannot read the trace");
    int v[8];
    while (std::fscanf(in, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                       &v[6], &v[7]) == 8) {
      plan.push_back({static_cast<Sint16>(v[0]), static_cast<Sint16>(v[1]),
                      static_cast<Sint16>(v[2]), static_cast<Sint16>(v[3]),
                      static_cast<Sint16>(v[4]), static_cast<Sint16>(v[5]),
                      static_cast<Uint16>(v[6]), static_cast<Uint16>(v[7])});
    }
    std::fclose(in);
  }
  if (passes < 0 || static_cast<size_t>(passes) > plan.size())
    return fail("the trace is shorter than the passes asked for");
  if (chdir(VOLAMO_ASSETS_DIR) != 0) return fail("cannot enter the assets folder");

  // The game's start-up, so SDL is in the same state during the passes.
  const Uint32 subsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
  if (SDL_Init(subsystems) != 0 && SDL_Init(subsystems & ~SDL_INIT_AUDIO) != 0)
    return fail(SDL_GetError());
  SDL_JoystickOpen(0);
  SDL_ShowCursor(0);
  SDL_WM_SetCaption("Volamo", "Volamo");
  SDL_Surface* screen = SDL_SetVideoMode(320, 240, depth, 0);
  if (!screen) return fail(SDL_GetError());
  int status = 0;
  {
    zk::SurfacePtr background = zk::load_display_image("board.bmp");
    zk::SurfacePtr glyph_sheet = zk::load_display_image("vera.bmp");
    Uint8 advance[256];
    std::ifstream widths("vera.dat", std::ios::binary);
    widths.read(reinterpret_cast<char*>(advance), sizeof advance);
    if (!widths)
      for (Uint8& a : advance) a = 16;
    zk::SurfacePtr ball = bench::make_frame_surface("ball.bmp");
    zk::SurfacePtr right_bat = bench::make_frame_surface("bat.bmp");
    zk::SurfacePtr left_bat = bench::make_frame_surface("bat.bmp");
    if (!background || !glyph_sheet || !ball || !right_bat || !left_bat) {
      SDL_Quit();
      return fail("cannot load the assets");
    }
    SDL_SetColorKey(glyph_sheet.get(), SDL_SRCCOLORKEY | SDL_RLEACCEL,
                    SDL_MapRGB(screen->format, 0, 0, 0));

    // Blit lists of every score the trace shows, indexed by the score.
    int highest = 0;
    for (const PassPlan& p : plan) highest = std::max<int>(highest, std::max(p.left_score, p.right_score));
    std::vector<std::vector<Glyph>> left_glyphs, right_glyphs;
    for (int n = 0; n <= highest; ++n) {
      left_glyphs.push_back(lay_out(n, 80, advance));
      right_glyphs.push_back(lay_out(n, 240, advance));
    }

    for (long i = 0; i < passes; ++i) {
      const PassPlan& p = plan[static_cast<size_t>(i)];
      SDL_Event event;
      SDL_PollEvent(&event);
      SDL_UpperBlit(background.get(), nullptr, screen, nullptr);
      blit_glyphs(glyph_sheet.get(), screen, left_glyphs[p.left_score]);
      blit_glyphs(glyph_sheet.get(), screen, right_glyphs[p.right_score]);
      blit_frame(ball.get(), screen, p.ball_x, p.ball_y);
      blit_frame(right_bat.get(), screen, p.right_x, p.right_y);
      blit_frame(left_bat.get(), screen, p.left_x, p.left_y);
      SDL_Flip(screen);
    }
  }
  SDL_Quit();
  return status;
}
