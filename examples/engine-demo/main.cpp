// engine-demo: the ZKSprite and ZKFont engines in a program of their own.
//
// demo-sheet.bmp is cut into a grid of 4 x 2 frames of 32 x 32 pixels:
// 0-3 a spinning disc, 4-5 a flash, 6-7 a burst ring. A spinner loops over
// 0-3 for ever. Each time it shows frame 2, a flash is nested over the spin
// for three passes, after which the spin goes on from frame 2; at the same
// moment a burst appears beside it, drifts upwards, plays 6-7 once and
// removes itself. A line of text is drawn under them. The spinner is made
// from the sheet's file, the burst from a loaded ZKSheet: the two ways to
// make a sprite.
//
// In a window the scene repeats every second or so until the window is
// closed or Escape is pressed. On SDL's dummy video driver (nothing to look
// at) it plays the scene once, checks that the screen showed exactly the
// frames the engine was asked to play, in order, and ends: status 0 when all
// was right, 1 (with the reason on standard error) otherwise.
//
// Every frame of the sheet has a centre pixel of its own colour, so the
// screen pixel under a sprite's centre tells which frame was drawn there.
// Files are read from the working directory: demo-sheet.bmp, and the font's
// glyph sheet vera.bmp and width table vera.dat.

// snippet: includes
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZKFont.h"
#include "ZKSheet.h"
#include "ZKSprite.h"
// end snippet

namespace {

// snippet: names
constexpr int kScreenW = 320, kScreenH = 240;  // pixels
constexpr unsigned int kColumns = 4, kRows = 2, kFrames = kColumns * kRows;
constexpr unsigned int kSpinFirst = 0, kSpinLast = 3;    // looping
constexpr unsigned int kFlashFirst = 4, kFlashLast = 5;  // nested, finite
constexpr unsigned int kBurstFirst = 6, kBurstLast = 7;  // self-removing
constexpr unsigned int kFlashPasses = 3;
constexpr unsigned int kTriggerFrame = 2;  // the spin frame that starts a flash and a burst
// Milliseconds between frame steps, and between the burst's one-pixel moves.
constexpr unsigned int kSpinMs = 70, kFlashMs = 90, kBurstMs = 120, kBurstMoveMs = 25;
constexpr Uint32 kRepeatMs = 1000;  // pause between scenes in a window
// A bound on a headless run, in passes, so that a scene that never ends
// fails instead of hanging; the scene needs a few hundred at most.
constexpr unsigned int kMaxPasses = 20000;
constexpr int kTextX = 8, kTextY = 200;  // pixels
constexpr int kGlyph = 16;               // glyph cell width and height, pixels
const char* const kText = "ZKSprite and ZKFont";
constexpr int kNoFrame = -1;       // only the background under the centre
constexpr int kUnknownFrame = -2;  // a colour that is no frame's mark

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "engine-demo: %s\n", why.c_str());
  SDL_Quit();
  std::exit(1);
}

// Plays the scenes (defined below).
void play(SDL_Surface* screen, bool headless);
// end snippet

// The pixel value at (x, y) of a 32-bit surface.
Uint32 pixel(SDL_Surface* s, int x, int y) {
  Uint32 v = 0;
  SDL_LockSurface(s);
  std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
  SDL_UnlockSurface(s);
  return v;
}

std::string sequence_text(const std::vector<int>& frames) {
  std::string text;
  for (int f : frames) {
    if (!text.empty()) text += ' ';
    text += f == kNoFrame ? "none" : f == kUnknownFrame ? "?" : std::to_string(f);
  }
  return text;
}

// What reached the screen under sprites' centres, against the sheet's marks.
class Screen {
 public:
  Screen(SDL_Surface* screen, Uint32 background) : screen_(screen), background_(background) {
    // The sheet once more, read directly, for each frame's centre colour.
    SDL_Surface* loaded = SDL_LoadBMP("demo-sheet.bmp");
    SDL_Surface* sheet = loaded ? SDL_DisplayFormat(loaded) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!sheet) fail(std::string("cannot read demo-sheet.bmp: ") + SDL_GetError());
    const int fw = sheet->w / static_cast<int>(kColumns), fh = sheet->h / static_cast<int>(kRows);
    for (unsigned int f = 0; f < kFrames; ++f) {
      const int x = static_cast<int>(f % kColumns) * fw + fw / 2, y = static_cast<int>(f / kColumns) * fh + fh / 2;
      marks_.push_back(pixel(sheet, x, y));
    }
    SDL_FreeSurface(sheet);
    for (unsigned int f = 0; f < kFrames; ++f) {
      if (marks_[f] == background_ || marks_[f] == SDL_MapRGB(screen_->format, 0, 0, 0)) {
        fail("frame " + std::to_string(f) + "'s centre is black or the background colour");
      }
      for (unsigned int g = 0; g < f; ++g) {
        if (marks_[f] == marks_[g]) fail("frames " + std::to_string(g) + " and " + std::to_string(f) + " share a centre colour");
      }
    }
  }

  // The frame whose centre is on screen under the centre of `sprite`'s box.
  int frame_under(const ZKSprite& sprite) const {
    const int x = static_cast<int>(sprite.get_screen_x()) + sprite.get_width() / 2;
    const int y = static_cast<int>(sprite.get_screen_y()) + sprite.get_height() / 2;
    const Uint32 v = pixel(screen_, x, y);
    if (v == background_) return kNoFrame;
    for (unsigned int f = 0; f < kFrames; ++f) {
      if (marks_[f] == v) return static_cast<int>(f);
    }
    return kUnknownFrame;
  }

  // Pixels in [x0, x1) x [y0, y1) that are not the background.
  long drawn_in(int x0, int y0, int x1, int y1) const {
    long n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += pixel(screen_, x, y) != background_;
    }
    return n;
  }

 private:
  SDL_Surface* screen_;
  Uint32 background_;
  std::vector<Uint32> marks_;
};

// Appends f when it differs from the last frame recorded.
void record(std::vector<int>& seen, int f) {
  if (seen.empty() || seen.back() != f) seen.push_back(f);
}

// One flash-and-burst scene: what it must show, and what the screen showed.
struct Scene {
  bool running = false;
  unsigned int resume_frame = 0;  // the spin frame shown when the flash began
  std::vector<int> spin_seen, burst_seen;

  void start(ZKSprite& spinner, ZKSprite& burst) {
    running = true;
    resume_frame = spinner.get_currentFrame();
    spin_seen.clear();
    burst_seen.clear();
    // snippet: nest
    // Nested: the spin's current state is saved, the flash plays its passes
    // over it and then hands back to the spin where it was.
    spinner.push_animation_stack();
    spinner.set_animation_subset(kFlashFirst, kFlashLast);
    spinner.set_auto_animate(kFlashMs, kFlashPasses);

    burst.set_world_position(200, 104);
    burst.set_velocities(0, -1);
    burst.set_auto_move(kBurstMoveMs);
    burst.set_auto_destruct(kBurstFirst, kBurstLast, kBurstMs);
    // end snippet

    // snippet: collide
    // Beside the spinner and clear of it: neither their boxes nor any pixel
    // opaque in both frames meet, whichever of the two is asked.
    if (burst.bb_collision(&spinner) || spinner.bb_collision(&burst) || burst.pp_collision(&spinner)) {
      fail("the burst starts on top of the spinner");
    }
    // end snippet
  }

  // The flash's passes, then the spin from where it was for a whole turn.
  std::vector<int> expected_spin() const {
    std::vector<int> want;
    for (unsigned int pass = 0; pass < kFlashPasses; ++pass) {
      for (unsigned int f = kFlashFirst; f <= kFlashLast; ++f) want.push_back(static_cast<int>(f));
    }
    const unsigned int spin = kSpinLast - kSpinFirst + 1;
    for (unsigned int i = 0; i <= spin; ++i) {
      want.push_back(static_cast<int>(kSpinFirst + (resume_frame - kSpinFirst + i) % spin));
    }
    return want;
  }

  static std::vector<int> expected_burst() {
    std::vector<int> want;
    for (unsigned int f = kBurstFirst; f <= kBurstLast; ++f) want.push_back(static_cast<int>(f));
    want.push_back(kNoFrame);
    return want;
  }

  bool complete() const {
    return running && spin_seen.size() >= expected_spin().size() && !burst_seen.empty() &&
           burst_seen.back() == kNoFrame;
  }

  // Checks a finished scene; returns a one-line account of it.
  std::string verify(const ZKSprite& spinner, const ZKSprite& burst) const {
    if (spin_seen != expected_spin()) {
      fail("the spinner showed " + sequence_text(spin_seen) + ", expected " + sequence_text(expected_spin()));
    }
    if (burst_seen != expected_burst()) {
      fail("the burst showed " + sequence_text(burst_seen) + ", expected " + sequence_text(expected_burst()));
    }
    if (spinner.get_animation_depth() != 1) {
      fail("after the flash the spinner has " + std::to_string(spinner.get_animation_depth()) +
           " animations saved, not the spin alone");
    }
    if (burst.is_visible() || burst.is_auto_destructing() || burst.get_move_interval() != 0) {
      fail("the burst is still visible, removing itself or moving after it ended");
    }
    return "spinner " + sequence_text(spin_seen) + "; burst " + sequence_text(burst_seen);
  }
};

// Plays scenes on `screen` until the window is closed, or one scene when
// headless; the engines' objects live in here, so they are gone before
// SDL_Quit.
void play(SDL_Surface* screen, bool headless) {
  const Uint32 background = SDL_MapRGB(screen->format, 24, 28, 40);

  // The engines read the display's format, so they come after the video mode.
  const Screen seen(screen, background);
  // snippet: setup
  ZKFont font("vera.bmp", "vera.dat");
  if (!font.is_loaded()) fail("cannot load the font from vera.bmp and vera.dat");
  ZKSprite spinner("demo-sheet.bmp", kColumns, kRows);
  if (!spinner.is_loaded() || spinner.get_frame_count() != kFrames || spinner.get_width() != 32 ||
      spinner.get_height() != 32) {
    fail("demo-sheet.bmp was not cut into 8 frames of 32 x 32 pixels");
  }
  spinner.set_transparent_colour(0, 0, 0);
  spinner.set_world_position(120, 104);
  spinner.set_animation_subset(kSpinFirst, kSpinLast);
  spinner.set_auto_animate(kSpinMs);  // endless
  // end snippet
  // snippet: sheet
  // A loaded sheet serves any number of sprites: they share its image and,
  // for the same grid and colour key, its frames.
  const std::shared_ptr<ZKSheet> sheet = ZKSheet::load("demo-sheet.bmp");
  if (!sheet) fail(std::string("cannot load demo-sheet.bmp: ") + SDL_GetError());
  ZKSprite burst(sheet, kColumns, kRows);
  burst.set_transparent_colour(0, 0, 0);
  burst.hide();  // until a scene starts it
  // end snippet

  // snippet: advances
  int text_end = kTextX;
  for (const char* c = kText; *c; ++c) text_end += font.advance(static_cast<unsigned char>(*c));
  // end snippet

  Scene scene;
  Uint32 idle_since = SDL_GetTicks();
  for (unsigned int pass = 0;; ++pass) {
    if (headless && pass == kMaxPasses) fail("the scene did not finish in " + std::to_string(kMaxPasses) + " passes");
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) return;
    }

    SDL_FillRect(screen, nullptr, background);
    const bool starting = !scene.running && spinner.get_currentFrame() == kTriggerFrame &&
                          (headless || SDL_GetTicks() - idle_since > kRepeatMs);
    if (starting) {
      scene.start(spinner, burst);
      // Shown as they start, before their timers first run.
      for (ZKSprite* s : {&spinner, &burst}) {
        s->map_world_to_screen();
        s->draw();
      }
    } else {
      // snippet: update
      spinner.update_everything();
      burst.update_everything();
      // end snippet
    }
    // snippet: print
    const int pen = font.print_string(kText, kTextX, kTextY);
    // end snippet

    // What this pass put on the screen.
    const int spin_frame = seen.frame_under(spinner);
    if (spin_frame != static_cast<int>(spinner.get_currentFrame())) {
      fail("the screen shows frame " + std::to_string(spin_frame) + " under the spinner, which shows frame " +
           std::to_string(spinner.get_currentFrame()));
    }
    if (pen != text_end) {
      fail("the text ended at x " + std::to_string(pen) + ", its advances add up to " + std::to_string(text_end));
    }
    if (seen.drawn_in(kTextX, kTextY, pen, kTextY + kGlyph) == 0 ||
        seen.drawn_in(pen + kGlyph, kTextY, kScreenW, kTextY + kGlyph) != 0) {
      fail("the text is not drawn where its pen went");
    }
    if (scene.running) {
      record(scene.spin_seen, spin_frame);
      record(scene.burst_seen, seen.frame_under(burst));
      if (scene.complete()) {
        const std::string account = scene.verify(spinner, burst);
        if (headless) {
          std::printf("engine-demo: %s; text %d px wide: as asked\n", account.c_str(), pen - kTextX);
          return;
        }
        scene.running = false;
        idle_since = SDL_GetTicks();
      }
    }
    SDL_Flip(screen);
    SDL_Delay(5);
  }
}

}  // namespace

int main(int, char**) {
  // snippet: main
  if (SDL_Init(SDL_INIT_VIDEO) != 0) fail(std::string("SDL_Init: ") + SDL_GetError());
  char driver[32] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  SDL_WM_SetCaption("ZKEngine demo", "ZKEngine demo");
  // 32 bits per pixel on every driver, so that colours read back exactly.
  SDL_Surface* screen = SDL_SetVideoMode(kScreenW, kScreenH, 32, SDL_SWSURFACE);
  if (!screen || screen->format->BytesPerPixel != 4) fail(std::string("no 32-bit video mode: ") + SDL_GetError());
  play(screen, std::strcmp(driver, "dummy") == 0);
  SDL_Quit();
  // end snippet
  return 0;
}
