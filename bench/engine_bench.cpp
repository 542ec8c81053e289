// Speed of the two engines on the game's own assets, headless, at one display
// depth per run:
//   engine_bench [--depth=8|16|24|32] [--tsv] [Google Benchmark flags]
//   engine_bench [--depth=...] --count=NAME   (under callgrind, see below)
//   engine_bench [--depth=...] --sheet-memory (memory of sprites of one sheet)
// --tsv replaces the console table with "name<TAB>ns per call" lines (the
// fastest repetition when repetitions are asked for), read by bench/run.sh.
//
// Every locked pixel test pays for two locks and two unlocks of run-length
// accelerated frames; on classic SDL a lock decodes the frame into a fresh
// pixel buffer and an unlock encodes it again. `lock_floor` measures exactly
// that on two surfaces made like the bat's and the ball's frames, so a pixel
// test can be judged by how much it adds to what it cannot avoid.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FrameSurface.h"
#include "ZKFont.h"
#include "ZKFrames.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace {

// Where the game keeps its left bat; the ball is placed relative to it.
constexpr int kBatX = 40;
constexpr int kBatY = 110;

// Sprites made as the game makes them, each drawn once so that its frame is
// run-length encoded as it is during play.
std::unique_ptr<ZKSprite> game_sprite(const char* file) {
  auto s = std::make_unique<ZKSprite>(file, 1);
  s->set_transparent_colour(0, 0, 0);
  s->draw();
  return s;
}

// A 64 x 64 sheet of `kind` written as a 24-bit BMP into `dir` and made into
// a sprite keyed black, drawn once like the game's: "disc" is an opaque disc
// filling the square, "even" and "odd" opaque on even and odd rows only.
std::unique_ptr<ZKSprite> pair_sprite(const std::string& dir, const char* kind) {
  zk::SurfacePtr image(SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 24, 0xFF, 0xFF00, 0xFF0000, 0));
  if (!image) return nullptr;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int dx = 2 * x - 63, dy = 2 * y - 63;  // twice the distance from the centre
      bool opaque = dx * dx + dy * dy <= 64 * 64;
      if (std::strcmp(kind, "even") == 0) opaque = y % 2 == 0;
      if (std::strcmp(kind, "odd") == 0) opaque = y % 2 == 1;
      Uint8* p = static_cast<Uint8*>(image->pixels) + y * image->pitch + 3 * x;
      p[0] = opaque ? 200 : 0;
      p[1] = opaque ? 120 : 0;
      p[2] = opaque ? 60 : 0;
    }
  }
  const std::string path = dir + "/" + kind + ".bmp";
  if (SDL_SaveBMP(image.get(), path.c_str()) != 0) return nullptr;
  auto s = std::make_unique<ZKSprite>(path.c_str(), 1);
  std::remove(path.c_str());
  if (!s->is_loaded()) return nullptr;
  s->set_transparent_colour(0, 0, 0);
  s->draw();
  return s;
}

// Everything the benchmarks draw with; made after the video mode is set and
// released before SDL_Quit.
struct Scene {
  std::unique_ptr<ZKSprite> bat, ball;
  // 64 x 64 pairs overlapping by half their width: two discs (a hit), and
  // rows opaque in turn (no position opaque in both: the whole overlap read).
  std::unique_ptr<ZKSprite> disc_a, disc_b, even_rows, odd_rows;
  zk::SurfacePtr bat_floor, ball_floor;  // made like the two frames
  std::string lock_problem;              // why the floor is not a real floor, if it is not
  std::vector<std::unique_ptr<ZKSprite>> crowd;  // made on first use
  std::unique_ptr<ZKFont> font;
  std::unique_ptr<ZKSprite> glyphs;  // the glyph sheet cut into 256 frames
  std::vector<std::unique_ptr<ZKSprite>> sheet_crowd;  // of the glyph sheet, made on first use
};
Scene* scene = nullptr;

// Checks that the floor surfaces behave as the frames do on classic SDL:
// encoded (no pixels) at rest, decoded while locked, encoded again after.
std::string check_lock_decodes(SDL_Surface* s) {
  if (!bench::classic_sdl()) return "";
  if (!(s->flags & SDL_RLEACCEL) || s->pixels) return "floor surface is not run-length encoded";
  SDL_LockSurface(s);
  const bool decoded = s->pixels != nullptr;
  SDL_UnlockSurface(s);
  if (!decoded) return "lock did not decode the floor surface";
  if (s->pixels) return "unlock did not encode the floor surface again";
  return "";
}

// --- Collision tests -------------------------------------------------------

enum Placement { kHit, kCornerMiss, kApart, kPair64Hit, kPair64Miss };

// The pair a placement tests: the receiver, then the other.
std::pair<ZKSprite*, ZKSprite*> pair_of(Placement p) {
  if (p == kPair64Hit) return {scene->disc_a.get(), scene->disc_b.get()};
  if (p == kPair64Miss) return {scene->even_rows.get(), scene->odd_rows.get()};
  return {scene->bat.get(), scene->ball.get()};
}

// Puts the ball where `p` asks, relative to the bat at (kBatX, kBatY), or
// the 64 x 64 pair side by side, 32 pixels apart, and says what the box
// test and the pixel test must answer there.
void place_ball(Placement p, bool* boxes_meet, bool* pixels_meet) {
  switch (p) {
    case kPair64Hit:
    case kPair64Miss: {
      const auto [a, b] = pair_of(p);
      a->set_world_position(100, 80);
      b->set_world_position(100 + 32, 80);
      *boxes_meet = true;
      *pixels_meet = p == kPair64Hit;
      break;
    }
    case kHit:
      // Ball coming in on the bat's face, as in a return: its two leftmost
      // columns over the bat's two rightmost. The ball's top-left corner is
      // transparent, so the walk visits a few pixels before the hit.
      scene->ball->set_world_position(kBatX + scene->bat->get_width() - 2, kBatY + 15);
      *boxes_meet = *pixels_meet = true;
      break;
    case kCornerMiss:
      // The ball's bottom-right corner over the bat's top-left corner: the
      // overlap is 3 x 1 pixels, all transparent in the ball (its corners are
      // cut away), so the walk visits every one and finds nothing.
      scene->ball->set_world_position(kBatX - scene->ball->get_width() + 3,
                                      kBatY - scene->ball->get_height() + 1);
      *boxes_meet = true;
      *pixels_meet = false;
      break;
    case kApart:
      scene->ball->set_world_position(200, 120);
      *boxes_meet = *pixels_meet = false;
      break;
  }
}

using Test = bool (ZKSprite::*)(const ZKSprite*) const;

void BM_collision(benchmark::State& state, Test test, Placement p, bool is_pixel_test) {
  bool boxes = false, pixels = false;
  place_ball(p, &boxes, &pixels);
  const bool expected = is_pixel_test ? pixels : boxes;
  const auto [receiver, other] = pair_of(p);
  const ZKSprite* bat = receiver;
  const ZKSprite* ball = other;
  if (!bat || !ball) {
    state.SkipWithError("cannot make the 64 x 64 pair");
    return;
  }
  // bb_80 shrinks both boxes, so only its "apart" answer is fixed here.
  if ((is_pixel_test || test == &ZKSprite::bb_collision || p == kApart) &&
      (bat->*test)(ball) != expected) {
    state.SkipWithError("the placement does not give the answer it stands for");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize((bat->*test)(ball));
  }
}

// Two locks and two unlocks in the order pp_collision makes them: the
// receiver (bat) first, then the other (ball).
inline void lock_both(SDL_Surface* a, SDL_Surface* b) {
  SDL_LockSurface(a);
  SDL_LockSurface(b);
  benchmark::DoNotOptimize(a->pixels);
  benchmark::DoNotOptimize(b->pixels);
  SDL_UnlockSurface(a);
  SDL_UnlockSurface(b);
}

void BM_lock_floor(benchmark::State& state) {
  if (!scene->lock_problem.empty()) {
    state.SkipWithError(scene->lock_problem.c_str());
    return;
  }
  SDL_Surface* a = scene->bat_floor.get();
  SDL_Surface* b = scene->ball_floor.get();
  for (auto _ : state) lock_both(a, b);
}

// --- Scaling ---------------------------------------------------------------

// At least `n` balls of one loaded sheet, as a game makes many sprites of
// one image, spread over the whole screen (none clipped), each with a move
// timer of `move_ms` and no velocity, so every call reads the clock and
// draws a whole sprite but nothing drifts between runs. The timed runs
// make all 10,000 at once, so that the first 100 are the same objects
// whichever count runs first.
constexpr unsigned int kBallStepMs = 20;
std::vector<std::unique_ptr<ZKSprite>>& crowd(size_t n, unsigned int move_ms = kBallStepMs) {
  std::vector<std::unique_ptr<ZKSprite>>& sprites = scene->crowd;
  const std::shared_ptr<ZKSheet> ball = ZKSheet::load("ball.bmp");  // shared by the crowd
  for (size_t i = sprites.size(); i < n; ++i) {
    auto s = std::make_unique<ZKSprite>(ball, 1, 1);
    s->set_transparent_colour(0, 0, 0);
    s->draw();
    const int k = static_cast<int>(i);
    s->set_world_position((k * 37) % (320 - 10), (k * 53 + k / 310) % (240 - 10));
    s->set_auto_move(move_ms);
    sprites.push_back(std::move(s));
  }
  return sprites;
}

void BM_update_everything(benchmark::State& state) {
  auto& sprites = crowd(10000);
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) sprites[i]->update_everything();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A line of digits onto a display-format surface (same palette at 8 bpp, so
// no colour mapping) wide enough for all of it, so every glyph is really
// drawn rather than clipped away.
void BM_print_string(benchmark::State& state) {
  if (!scene->font) scene->font = std::make_unique<ZKFont>("vera.bmp", "vera.dat");
  ZKFont& font = *scene->font;
  SDL_Surface* display = SDL_GetVideoSurface();
  zk::SurfacePtr blank(SDL_CreateRGBSurface(SDL_SWSURFACE, 16 * 100 + 16, 16,
                                            display->format->BitsPerPixel, 0, 0, 0, 0));
  zk::SurfacePtr line(blank ? SDL_DisplayFormat(blank.get()) : nullptr);
  if (!line || !font.is_loaded()) {
    state.SkipWithError("cannot make the font or its target");
    return;
  }
  std::string text;
  for (int i = 0; i < state.range(0); ++i) text += static_cast<char>('0' + i % 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(font.print_string(text.c_str(), 0, 0, line.get()));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A finite animation pushed over a looping one: 625 passes over 16 frames
// are exactly 10,000 steps, the last of which returns to the loop.
void BM_nested_animation(benchmark::State& state) {
  if (!scene->glyphs) scene->glyphs = std::make_unique<ZKSprite>("vera.bmp", 16, 16);
  ZKSprite& glyphs = *scene->glyphs;  // 256 frames of 16 x 16
  if (glyphs.get_frame_count() != 256) {
    state.SkipWithError("cannot cut the glyph sheet");
    return;
  }
  for (auto _ : state) {
    glyphs.clear_animation_stack();
    glyphs.set_animation_subset(0, 15);
    glyphs.set_auto_animate(1);  // looping
    glyphs.set_animation_subset(16, 31);
    glyphs.set_auto_animate(1, 625);  // finite, nested
    for (int step = 0; step < 10000; ++step) glyphs.animate();
    if (glyphs.get_animation_depth() != 1 || glyphs.get_currentFrame() != 0) {
      state.SkipWithError("the finite animation did not return to the loop");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

// --- Sprites of one sheet -------------------------------------------------
// The glyph sheet is a 256 x 256 image of 16 x 16 frames of 16 x 16 pixels.
// A sprite is made as the game makes its sprites (made, keyed black) and
// drawn once, which cuts its frame if no sprite of the sheet did yet.
constexpr const char* kSheet = "vera.bmp";

std::unique_ptr<ZKSprite> sheet_sprite(const std::shared_ptr<ZKSheet>& sheet) {
  auto s = std::make_unique<ZKSprite>(sheet, 16, 16);
  s->set_transparent_colour(0, 0, 0);
  s->draw();
  return s;
}

// The first sprite of the sheet: the sheet loaded, the sprite made and its
// frame cut; everything freed after (untimed). The _all_frames row also has
// every frame cut (each shown and read once).
void first_sprite(benchmark::State& state, bool all_frames) {
  for (auto _ : state) {
    std::shared_ptr<ZKSheet> sheet = ZKSheet::load(kSheet);
    auto s = sheet_sprite(sheet);
    if (s->get_frame_count() != 256) {
      state.SkipWithError("cannot cut the glyph sheet");
      break;
    }
    if (all_frames) {
      for (unsigned int k = 0; k < 256; ++k) {
        s->set_currentFrame(k);
        benchmark::DoNotOptimize(s->get_pixel_32(0, 0));
      }
    }
    state.PauseTiming();
    s.reset();
    sheet.reset();
    state.ResumeTiming();
  }
}
void BM_sheet_first_sprite(benchmark::State& state) { first_sprite(state, false); }
void BM_sheet_first_sprite_all_frames(benchmark::State& state) { first_sprite(state, true); }

// What loading that file costs SDL itself: decode and convert (the frees
// are not timed).
void BM_sheet_load_bmp_display_format(benchmark::State& state) {
  for (auto _ : state) {
    zk::SurfacePtr loaded(SDL_LoadBMP(kSheet));
    zk::SurfacePtr converted(loaded ? SDL_DisplayFormat(loaded.get()) : nullptr);
    if (!converted) {
      state.SkipWithError("cannot load the glyph sheet");
      break;
    }
    benchmark::DoNotOptimize(converted.get());
    state.PauseTiming();
    converted.reset();
    loaded.reset();
    state.ResumeTiming();
  }
}

// kFurtherPerRound further sprites of the loaded sheet while one of them
// lives (freed untimed): enough per round that pausing and resuming the
// timer, which reads the process's CPU clock by a system call, adds next to
// nothing to each.
constexpr int kFurtherPerRound = 1000;
void BM_sheet_further_sprites(benchmark::State& state) {
  const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(kSheet);
  auto first = sheet_sprite(sheet);
  std::vector<std::unique_ptr<ZKSprite>> more;
  more.reserve(kFurtherPerRound);
  for (auto _ : state) {
    for (int i = 0; i < kFurtherPerRound; ++i) more.push_back(sheet_sprite(sheet));
    state.PauseTiming();
    more.clear();
    state.ResumeTiming();
  }
}

// At least `n` sprites of the sheet spread over the screen, with a move timer
// as the crowd of balls has. Sprite k shows frame 32 + k % 100, so that the
// first 100 and all 10,000 draw the same mix of frames: glyphs differ in
// how many pixels they blit, and frames 0 to 99 alone (the control codes'
// cells among them) would draw less than all 256.
std::vector<std::unique_ptr<ZKSprite>>& sheet_crowd(size_t n, unsigned int move_ms = kBallStepMs) {
  auto& crowd_of_sheet = scene->sheet_crowd;
  const std::shared_ptr<ZKSheet> sheet = ZKSheet::load(kSheet);
  for (size_t i = crowd_of_sheet.size(); i < n; ++i) {
    auto s = std::make_unique<ZKSprite>(sheet, 16, 16);
    s->set_transparent_colour(0, 0, 0);
    const int k = static_cast<int>(i);
    s->set_currentFrame(static_cast<unsigned int>(32 + k % 100));
    s->set_world_position((k * 37) % (320 - 16), (k * 53 + k / 304) % (240 - 16));
    s->set_auto_move(move_ms);
    s->draw();  // finds its frames, as a sprite's first pass does
    crowd_of_sheet.push_back(std::move(s));
  }
  return crowd_of_sheet;
}

void BM_sheet_update(benchmark::State& state) {
  auto& crowd_of_sheet = sheet_crowd(10000);
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) crowd_of_sheet[i]->update_everything();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// In table order; returns the names in that order.
std::vector<std::string> register_benchmarks() {
  std::vector<std::string> names;
  auto add = [&names](const std::string& name, auto&& fn) {
    names.push_back(name);
    return benchmark::RegisterBenchmark(name.c_str(), fn);
  };
  add("lock_floor", BM_lock_floor);
  struct Named {
    const char* name;
    Test test;
    bool pixel;
  };
  const Named tests[] = {{"bb_collision", &ZKSprite::bb_collision, false},
                         {"bb_80_collision", &ZKSprite::bb_80_collision, false},
                         {"pp_collision", &ZKSprite::pp_collision, true},
                         {"pp_slow_collision", &ZKSprite::pp_slow_collision, true}};
  const struct {
    const char* name;
    Placement p;
  } placements[] = {{"hit", kHit},
                    {"corner_miss", kCornerMiss},
                    {"apart", kApart},
                    {"pair64_hit", kPair64Hit},
                    {"pair64_miss", kPair64Miss}};
  for (const Named& t : tests)
    for (const auto& pl : placements)
      add(std::string(t.name) + "/" + pl.name, [t, p = pl.p](benchmark::State& state) {
        BM_collision(state, t.test, p, t.pixel);
      });
  // Google Benchmark names these "name/argument".
  for (int n : {1, 100, 1000, 10000}) {
    names.push_back("update_everything/" + std::to_string(n));
    benchmark::RegisterBenchmark("update_everything", BM_update_everything)->Arg(n);
  }
  for (int n : {1, 10, 100}) {
    names.push_back("print_string/" + std::to_string(n));
    benchmark::RegisterBenchmark("print_string", BM_print_string)->Arg(n);
  }
  add("nested_animation/10000_steps", BM_nested_animation);
  add("sheet/first_sprite", BM_sheet_first_sprite);
  add("sheet/first_sprite_all_frames", BM_sheet_first_sprite_all_frames);
  add("sheet/load_bmp_display_format", BM_sheet_load_bmp_display_format);
  add("sheet/further_sprites/" + std::to_string(kFurtherPerRound), BM_sheet_further_sprites);
  for (int n : {100, 10000}) {
    names.push_back("sheet_update/" + std::to_string(n));
    benchmark::RegisterBenchmark("sheet_update", BM_sheet_update)->Arg(n);
  }
  return names;
}

// "name<TAB>ns per call" per benchmark, in registration order (whatever
// order they ran in), once all have run: the fastest of the repetitions, the
// one least disturbed by whatever else the machine was doing (a benchmark's
// noise only ever slows it down).
class TsvReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TsvReporter(const std::vector<std::string>& names) {
    for (const std::string& name : names) results_.push_back({name, 0.0, ""});
  }
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.str();
      Result* result = find(name);
      if (!result) {
        results_.push_back({name, 0.0, ""});
        result = &results_.back();
      }
      if (r.error_occurred) {
        result->error = r.error_message;
        continue;
      }
      const double ns = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
      if (result->ns == 0.0 || ns < result->ns) result->ns = ns;
    }
  }
  void Finalize() override {
    for (const Result& r : results_) {
      if (r.ns == 0.0 && r.error.empty()) continue;  // filtered out
      if (!r.error.empty()) std::printf("%s\tskipped: %s\n", r.name.c_str(), r.error.c_str());
      else std::printf("%s\t%.2f\n", r.name.c_str(), r.ns);
    }
    std::fflush(stdout);
  }

 private:
  struct Result {
    std::string name;
    double ns;  // fastest repetition, ns per call
    std::string error;
  };
  Result* find(const std::string& name) {
    for (Result& r : results_)
      if (r.name == name) return &r;
    return nullptr;
  }
  std::vector<Result> results_;
};

// --- Instruction counts ------------------------------------------------------
// `--count=NAME` runs one piece of work a fixed number of times inside
// volamo_counted_region and prints "NAME<TAB>calls", for bench/run.sh to run
// under `valgrind --tool=callgrind --toggle-collect=volamo_counted_region`
// and divide the instructions by. Instruction counts repeat from run to run
// and do not depend on caches, so they tell extra work from memory stalls.
// NAME is lock_floor, TEST/PLACEMENT (pp_collision or bb_collision, at hit,
// corner_miss, pair64_hit or pair64_miss), update_everything/N,
// sheet_update/N, sheet/first_sprite or sheet/first_sprite_all_frames. The crowd's move timer is
// then one that never falls due (every call reads the clock all the same), since under valgrind a
// 10,000-sprite round lasts longer than 20 ms and would move every sprite.

struct Counted {
  enum Kind { kLockFloor, kPixelTest, kUpdate, kFirstSprite } kind;
  size_t sprites;  // for kUpdate
  long calls;
  std::vector<std::unique_ptr<ZKSprite>>* crowd;  // for kUpdate
  Test test;                                       // for kPixelTest (any collision test)
  Placement placement;                             // for kPixelTest
  bool all_frames;                                 // for kFirstSprite
};

}  // namespace

extern "C" __attribute__((noinline)) void volamo_counted_region(const Counted* c) {
  SDL_Surface* a = scene->bat_floor.get();
  SDL_Surface* b = scene->ball_floor.get();
  const auto [receiver, other] = pair_of(c->placement);
  const ZKSprite* bat = receiver;
  const ZKSprite* ball = other;
  for (long i = 0; i < c->calls; ++i) {
    switch (c->kind) {
      case Counted::kLockFloor:
        lock_both(a, b);
        break;
      case Counted::kPixelTest:
        benchmark::DoNotOptimize((bat->*c->test)(ball));
        break;
      case Counted::kUpdate:
        for (size_t k = 0; k < c->sprites; ++k) (*c->crowd)[k]->update_everything();
        break;
      case Counted::kFirstSprite: {
        // As sheet/first_sprite times it, its frees counted too.
        std::shared_ptr<ZKSheet> sheet = ZKSheet::load(kSheet);
        auto s = sheet_sprite(sheet);
        for (unsigned int k = 0; c->all_frames && k < s->get_frame_count(); ++k) {
          s->set_currentFrame(k);
          benchmark::DoNotOptimize(s->get_pixel_32(0, 0));
        }
        break;
      }
    }
  }
}

namespace {

// --- Memory of sprites of one sheet -------------------------------------------
// `--sheet-memory`: resident memory (/proc/self/statm) and heap in use
// (mallinfo2) before the first sprite of the glyph sheet, with it, with
// kFurther further sprites, and after all are gone (and the allocator has
// been asked to give back what it can); printed as
// "name<TAB>value" lines for bench/run.sh; then what a frame's mask takes.
constexpr size_t kFurther = 2000;

long resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

long heap_bytes() { return static_cast<long>(mallinfo2().uordblks); }

// Heap a frame's mask takes (engine-internal zk::make_mask, the allocator's
// own overhead included, and the mask's pointer in its frame set), for
// frames of the game's ball and bat, a glyph, the 64 x 64 pair and a few
// shapes whose rows fill no whole byte; printed as
// "mask_memory/WxH<TAB>bytes" lines beside the bound, w * h / 8 + 64.
void print_mask_memory() {
  const struct {
    int w, h;
  } sizes[] = {{10, 10}, {8, 40}, {16, 16}, {64, 64}, {65, 65}, {1, 200}, {200, 1}, {3, 333}};
  SDL_Surface* display = SDL_GetVideoSurface();
  for (const auto& size : sizes) {
    zk::SurfacePtr blank(SDL_CreateRGBSurface(SDL_SWSURFACE, size.w, size.h,
                                              display->format->BitsPerPixel, 0, 0, 0, 0));
    zk::SurfacePtr frame(blank ? SDL_DisplayFormat(blank.get()) : nullptr);
    if (!frame) continue;
    constexpr int kMasks = 100;
    std::vector<zk::MaskPtr> masks(kMasks);
    malloc_trim(0);
    const long heap0 = heap_bytes();
    for (zk::MaskPtr& m : masks) m = zk::make_mask(frame.get(), 0);
    const long per = (heap_bytes() - heap0) / kMasks + static_cast<long>(sizeof(zk::MaskPtr));
    std::printf("mask_memory/%dx%d\t%ld\n", size.w, size.h, per);
  }
}

int run_sheet_memory() {
  // One sheet and sprite made and dropped first, so that what SDL sets up
  // once per process (blit tables) is not counted as left behind.
  sheet_sprite(ZKSheet::load(kSheet)).reset();
  malloc_trim(0);
  const long rss0 = resident_bytes(), heap0 = heap_bytes();
  long rss1 = 0, heap1 = 0, rss2 = 0, heap2 = 0;
  {
    std::vector<std::unique_ptr<ZKSprite>> sprites;
    sprites.reserve(kFurther + 1);  // the table's own growth is not the sprites'
    std::shared_ptr<ZKSheet> sheet = ZKSheet::load(kSheet);
    sprites.push_back(sheet_sprite(sheet));
    if (sprites[0]->get_frame_count() != 256) {
      std::fprintf(stderr, "engine_bench: cannot cut the glyph sheet\n");
      return 1;
    }
    rss1 = resident_bytes();
    heap1 = heap_bytes();
    for (size_t i = 0; i < kFurther; ++i) sprites.push_back(sheet_sprite(sheet));
    rss2 = resident_bytes();
    heap2 = heap_bytes();
  }
  malloc_trim(0);
  const long rss3 = resident_bytes(), heap3 = heap_bytes();
  std::printf("sheet_memory/first_sprite_kib\t%ld\n", (rss1 - rss0) / 1024);
  const long further = static_cast<long>(kFurther);
  std::printf("sheet_memory/further_sprite_rss_bytes\t%ld\n", (rss2 - rss1) / further);
  std::printf("sheet_memory/further_sprite_heap_bytes\t%ld\n", (heap2 - heap1) / further);
  std::printf("sheet_memory/heap_left_bytes\t%ld\n", heap3 - heap0);
  std::printf("sheet_memory/resident_left_kib\t%ld\n", (rss3 - rss0) / 1024);
  print_mask_memory();
  return 0;
}

int run_counted(const std::string& name) {
  Counted c{Counted::kLockFloor, 0, 1000, nullptr, &ZKSprite::pp_collision, kHit, false};
  bool boxes = false, pixels = false;
  const struct {
    const char* name;
    Placement p;
  } placements[] = {{"hit", kHit},
                    {"corner_miss", kCornerMiss},
                    {"pair64_hit", kPair64Hit},
                    {"pair64_miss", kPair64Miss}};
  const size_t slash = name.find('/');
  const std::string test = name.substr(0, slash),
                    where = slash == std::string::npos ? "" : name.substr(slash + 1);
  const auto placement = std::find_if(std::begin(placements), std::end(placements),
                                      [&where](const auto& pl) { return where == pl.name; });
  if (name == "lock_floor") {
    c.kind = Counted::kLockFloor;
  } else if ((test == "pp_collision" || test == "bb_collision") &&
             placement != std::end(placements)) {
    c.kind = Counted::kPixelTest;
    c.placement = placement->p;
    const bool pixel = test == "pp_collision";
    if (!pixel) c.test = &ZKSprite::bb_collision;
    place_ball(c.placement, &boxes, &pixels);
    const auto [a, b] = pair_of(c.placement);
    if (!a || !b || (a->*c.test)(b) != (pixel ? pixels : boxes)) {
      std::fprintf(stderr, "engine_bench: the placement does not give the answer it stands for\n");
      return 1;
    }
  } else if (name == "sheet/first_sprite" || name == "sheet/first_sprite_all_frames") {
    c.kind = Counted::kFirstSprite;
    c.all_frames = name != "sheet/first_sprite";
    c.calls = 20;
  } else if (name.rfind("update_everything/", 0) == 0 || name.rfind("sheet_update/", 0) == 0) {
    const bool of_sheet = name[0] == 's';
    c.kind = Counted::kUpdate;
    c.sprites = static_cast<size_t>(std::atol(name.c_str() + name.find('/') + 1));
    if (c.sprites < 1 || c.sprites > 10000) {
      std::fprintf(stderr, "engine_bench: 1 to 10000 sprites\n");
      return 2;
    }
    c.crowd = of_sheet ? &sheet_crowd(c.sprites, 0xFFFFFFFFu) : &crowd(c.sprites, 0xFFFFFFFFu);
    c.calls = std::max(1L, 20000L / static_cast<long>(c.sprites));  // rounds
  } else {
    std::fprintf(stderr, "engine_bench: nothing to count called %s\n", name.c_str());
    return 2;
  }
  volamo_counted_region(&c);
  const long per = c.kind == Counted::kUpdate ? c.calls * static_cast<long>(c.sprites) : c.calls;
  std::printf("%s\t%ld\n", name.c_str(), per);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int depth = 32;
  bool tsv = false;
  std::string count;  // --count=NAME: see volamo_counted_region
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--depth=", 8) == 0) depth = std::atoi(argv[i] + 8);
    else if (std::strcmp(argv[i], "--tsv") == 0) tsv = true;
    else if (std::strncmp(argv[i], "--count=", 8) == 0) count = argv[i] + 8;
    else if (std::strcmp(argv[i], "--sheet-memory") == 0) count = "sheet-memory";
    else argv[kept++] = argv[i];
  }
  argc = kept;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
    std::fprintf(stderr, "engine_bench: --depth must be 8, 16, 24 or 32\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (chdir(VOLAMO_ASSETS_DIR) != 0) {
    std::fprintf(stderr, "engine_bench: cannot enter %s\n", VOLAMO_ASSETS_DIR);
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(320, 240, depth, 0)) {
    std::fprintf(stderr, "engine_bench: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    Scene s;
    s.bat = game_sprite("bat.bmp");
    s.bat->set_world_position(kBatX, kBatY);
    s.ball = game_sprite("ball.bmp");
    s.bat_floor = bench::make_frame_surface("bat.bmp");
    s.ball_floor = bench::make_frame_surface("ball.bmp");
    char dir[] = "/tmp/engine_bench.XXXXXX";
    if (mkdtemp(dir)) {
      s.disc_a = pair_sprite(dir, "disc");
      s.disc_b = pair_sprite(dir, "disc");
      s.even_rows = pair_sprite(dir, "even");
      s.odd_rows = pair_sprite(dir, "odd");
      rmdir(dir);
    }
    if (!s.bat->is_loaded() || !s.ball->is_loaded() || !s.bat_floor || !s.ball_floor) {
      std::fprintf(stderr, "engine_bench: cannot load the assets\n");
      status = 1;
    } else {
      s.lock_problem = check_lock_decodes(s.bat_floor.get());
      if (s.lock_problem.empty()) s.lock_problem = check_lock_decodes(s.ball_floor.get());
      scene = &s;
    }
    if (status == 0 && count == "sheet-memory") {
      status = run_sheet_memory();
      scene = nullptr;
    } else if (status == 0 && !count.empty()) {
      status = run_counted(count);
      scene = nullptr;
    } else if (status == 0) {
      const std::vector<std::string> names = register_benchmarks();
      benchmark::Initialize(&argc, argv);
      const SDL_Surface* screen = SDL_GetVideoSurface();
      if (tsv) {
        std::printf("#depth\t%d\n", screen->format->BitsPerPixel);
        TsvReporter reporter(names);
        benchmark::RunSpecifiedBenchmarks(&reporter);
      } else {
        std::printf("display depth %d bpp, %s SDL\n", screen->format->BitsPerPixel,
                    bench::classic_sdl() ? "classic" : "sdl12-compat");
        benchmark::RunSpecifiedBenchmarks();
      }
      benchmark::Shutdown();
      scene = nullptr;
    }
  }
  SDL_Quit();
  return status;
}
