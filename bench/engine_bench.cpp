// Speed of the two engines on the game's own assets, headless, at one display
// depth per run:
//   engine_bench [--depth=8|16|24|32] [--tsv] [Google Benchmark flags]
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
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FrameSurface.h"
#include "ZKFont.h"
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

// Everything the benchmarks draw with; made after the video mode is set and
// released before SDL_Quit.
struct Scene {
  std::unique_ptr<ZKSprite> bat, ball;
  zk::SurfacePtr bat_floor, ball_floor;  // made like the two frames
  std::string lock_problem;              // why the floor is not a real floor, if it is not
  std::vector<std::unique_ptr<ZKSprite>> crowd;  // made on first use
  std::unique_ptr<ZKFont> font;
  std::unique_ptr<ZKSprite> glyphs;  // the glyph sheet cut into 256 frames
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

enum Placement { kHit, kCornerMiss, kApart };

// Puts the ball where `p` asks, relative to the bat at (kBatX, kBatY), and
// says what the box test and the pixel test must answer there.
void place_ball(Placement p, bool* boxes_meet, bool* pixels_meet) {
  switch (p) {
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
  const ZKSprite* bat = scene->bat.get();
  const ZKSprite* ball = scene->ball.get();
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
void BM_lock_floor(benchmark::State& state) {
  if (!scene->lock_problem.empty()) {
    state.SkipWithError(scene->lock_problem.c_str());
    return;
  }
  SDL_Surface* a = scene->bat_floor.get();
  SDL_Surface* b = scene->ball_floor.get();
  for (auto _ : state) {
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    benchmark::DoNotOptimize(a->pixels);
    benchmark::DoNotOptimize(b->pixels);
    SDL_UnlockSurface(a);
    SDL_UnlockSurface(b);
  }
}

// --- Scaling ---------------------------------------------------------------

// Up to 10,000 balls spread over the whole screen (none clipped), each with
// the ball's 20 ms move timer and no velocity, so every call reads the clock
// and draws a whole sprite but nothing drifts between runs.
std::vector<std::unique_ptr<ZKSprite>>& crowd() {
  std::vector<std::unique_ptr<ZKSprite>>& sprites = scene->crowd;
  if (sprites.empty()) {
    for (int i = 0; i < 10000; ++i) {
      auto s = game_sprite("ball.bmp");
      s->set_world_position((i * 37) % (320 - 10), (i * 53 + i / 310) % (240 - 10));
      s->set_auto_move(20);
      sprites.push_back(std::move(s));
    }
  }
  return sprites;
}

void BM_update_everything(benchmark::State& state) {
  auto& sprites = crowd();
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

// In table order.
void register_benchmarks() {
  benchmark::RegisterBenchmark("lock_floor", BM_lock_floor);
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
  } placements[] = {{"hit", kHit}, {"corner_miss", kCornerMiss}, {"apart", kApart}};
  for (const Named& t : tests)
    for (const auto& pl : placements)
      benchmark::RegisterBenchmark((std::string(t.name) + "/" + pl.name).c_str(),
                                   [t, p = pl.p](benchmark::State& state) {
                                     BM_collision(state, t.test, p, t.pixel);
                                   });
  benchmark::RegisterBenchmark("update_everything", BM_update_everything)
      ->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);
  benchmark::RegisterBenchmark("print_string", BM_print_string)->Arg(1)->Arg(10)->Arg(100);
  benchmark::RegisterBenchmark("nested_animation/10000_steps", BM_nested_animation);
}

// "name<TAB>ns per call" per benchmark, in registration order, once all have
// run: the fastest of the repetitions, the one least disturbed by whatever
// else the machine was doing (a benchmark's noise only ever slows it down).
class TsvReporter : public benchmark::BenchmarkReporter {
 public:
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

}  // namespace

int main(int argc, char** argv) {
  int depth = 32;
  bool tsv = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--depth=", 8) == 0) depth = std::atoi(argv[i] + 8);
    else if (std::strcmp(argv[i], "--tsv") == 0) tsv = true;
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
    if (!s.bat->is_loaded() || !s.ball->is_loaded() || !s.bat_floor || !s.ball_floor) {
      std::fprintf(stderr, "engine_bench: cannot load the assets\n");
      status = 1;
    } else {
      s.lock_problem = check_lock_decodes(s.bat_floor.get());
      if (s.lock_problem.empty()) s.lock_problem = check_lock_decodes(s.ball_floor.get());
      scene = &s;
      register_benchmarks();
      benchmark::Initialize(&argc, argv);
      const SDL_Surface* screen = SDL_GetVideoSurface();
      if (tsv) {
        std::printf("#depth\t%d\n", screen->format->BitsPerPixel);
        TsvReporter reporter;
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
