// Drives two ZKSprite objects through a sequence of calls decoded from the
// input: frames, ranges, passes, intervals, clock steps, positions and
// velocities (huge, negative, infinite, NaN), drawing and collision tests.
// The first sprite, A, is made from a ZKSheet handle (loaded at the display
// depth of its first use in the run, so that a sprite made after a depth
// change is cut from a converted sheet), the second, B, by the file
// constructor. A third sprite, C, is made from the same handle and grid as
// A, so that it shares what A uses, beside a twin made from a handle of a
// private copy of that sheet file, loaded with A's; steps whose sprite byte
// has bit 1 set also give C and its twin a call of their own (frame, key,
// re-cut, step, destruction, a move into a new object). After every step C
// must draw and collide exactly as its twin, whatever its siblings did, and
// a sprite moved from must draw and collide as nothing.
// After every call the invariants the engine promises are checked:
//   - a loaded sprite shows a frame below its frame count, an unloaded one 0;
//   - at most 4 animation records (at most 1 while self-removing);
//   - a self-removing animation that runs out leaves the sprite invisible
//     with its move, acceleration and animation timers off, one record, and
//     its velocities and accelerations untouched;
//   - get_x/get_y truncate toward zero, NaN giving 0 and saturating;
//   - drawing changes only pixels inside the frame's rectangle at the
//     documented destination (negative -> 0; NaN or beyond 16 bits: nothing)
//     and inside the target's clip rectangle;
//   - the collision tests agree with boxes built from get_x/get_y and the
//     frame size, answer the same either way round, the fast and the slow
//     pixel test agree, and a pixel hit implies a box hit;
//   - pp_collision, which reads the frames' masks, answers as the pixel walk
//     over the locked frames it replaced (tests/support/ReferenceCollision.h),
//     and the masks agree with that walk over shrunk parts of the overlap;
//   - is_on_screen answers from the mapped corner and the display size.
#include <SDL.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ReferenceCollision.h"
#include "TestClock.h"
#include "ZKSheet.h"
#include "ZKSprite.h"

namespace {

constexpr int kDisplayW = 64, kDisplayH = 48;
constexpr int kMaxSteps = 400;

// --- Fixture sheets ------------------------------------------------------

// 4 x 2 cells of 6 x 5, each its own colour with a black pixel at (1, 1) and
// a black last row, plus a magenta column and row that belong to no frame.
fuzz::Rgb grid_colour(int x, int y) {
  if (x == 24 || y == 10) return {255, 0, 255};
  const int cx = x / 6, cy = y / 5, lx = x % 6, ly = y % 5;
  if ((lx == 1 && ly == 1) || ly == 4) return {0, 0, 0};
  return {static_cast<Uint8>(40 + 50 * cx), static_cast<Uint8>(60 + 90 * cy),
          static_cast<Uint8>(200 - 20 * lx)};
}
// A 10 x 10 ring: a 2-pixel border around a transparent 6 x 6 hole.
fuzz::Rgb ring_colour(int x, int y) {
  return (x >= 2 && x <= 7 && y >= 2 && y <= 7) ? fuzz::Rgb{0, 0, 0} : fuzz::Rgb{230, 180, 40};
}
// 5 frames of 3 x 10; odd frames have a black middle column.
fuzz::Rgb strip_colour(int x, int y) {
  const int frame = x / 3;
  if (frame % 2 && x % 3 == 1) return {0, 0, 0};
  return {static_cast<Uint8>(30 + 40 * frame), static_cast<Uint8>(10 * y), 90};
}
fuzz::Rgb white(int, int) { return {255, 255, 255}; }
fuzz::Rgb black(int, int) { return {0, 0, 0}; }
fuzz::Rgb checker(int x, int y) {
  return ((x / 3 + y / 3) % 2) ? fuzz::Rgb{0, 0, 0} : fuzz::Rgb{20, 200, 120};
}
fuzz::Rgb tall(int, int y) { return {static_cast<Uint8>(7 * y), 250, static_cast<Uint8>(y % 2 * 255)}; }

std::vector<std::string> g_sheets;
std::vector<std::string> g_twin_sheets;  // private copies of g_sheets, same order
// This run's handles of g_sheets and of their copies, same order, each pair
// loaded together when first used (so both at the same display depth).
std::vector<std::shared_ptr<ZKSheet>> g_handles, g_twin_handles;
std::vector<bool> g_loaded;

const std::shared_ptr<ZKSheet>& handle(size_t sheet, bool twin) {
  if (!g_loaded[sheet]) {
    g_handles[sheet] = ZKSheet::load(g_sheets[sheet].c_str());
    g_twin_handles[sheet] = ZKSheet::load(g_twin_sheets[sheet].c_str());
  }
  g_loaded[sheet] = true;
  return twin ? g_twin_handles[sheet] : g_handles[sheet];
}

// --- Sprites -------------------------------------------------------------

// A sprite whose hooks can call back into it, to show that re-entry from a
// hook keeps the invariants.
class HookedSprite : public ZKSprite {
 public:
  using ZKSprite::ZKSprite;
  unsigned hook_action = 0;  // 0: hooks do nothing
  void movement_callback() override { act(); }
  void animation_callback() override { act(); }
  void acceleration_callback() override { act(); }

 private:
  void act() {
    if (in_hook) return;  // one level of re-entry
    in_hook = true;
    switch (hook_action) {
      case 1: clear_animation_stack(); break;
      case 2: push_animation_stack(); break;
      case 3: pop_animation_stack(); break;
      case 4: set_auto_destruct(0, 2, 1); break;
      case 5: set_currentFrame(UINT_MAX); break;
      case 6: set_auto_animate(0, 1); break;
      case 7: animate(); break;
      case 8: set_animation_subset(UINT_MAX, 0); break;
      default: break;
    }
    in_hook = false;
  }
  bool in_hook = false;
};

// How a sprite was made, to make a sibling of it.
struct Recipe {
  size_t sheet = 0;  // index into g_sheets
  bool grid = false;
  unsigned columns = 0, rows = 0;
  bool keyed = false;
};

struct Slot {
  std::unique_ptr<HookedSprite> sprite;
  int bpp = 0;  // display depth when its frames were cut
  Recipe made;
};

unsigned small_count(fuzz::Input& in) {
  const unsigned b = in.u8();
  return b < 224 ? b % 9 : in.u32();
}

enum class From { kFile, kHandle, kTwinHandle };

// By the file constructor, or from the run's handle of the recipe's sheet or
// of its copy.
std::unique_ptr<HookedSprite> made_like(const Recipe& how, From from) {
  const char* path = g_sheets[how.sheet].c_str();
  std::unique_ptr<HookedSprite> sprite;
  if (from != From::kFile)
    sprite = std::make_unique<HookedSprite>(handle(how.sheet, from == From::kTwinHandle),
                                            how.columns, how.grid ? how.rows : 1);
  else if (how.grid)
    sprite = std::make_unique<HookedSprite>(path, how.columns, how.rows);
  else
    sprite = std::make_unique<HookedSprite>(path, how.columns);
  if (how.keyed) sprite->set_transparent_colour(0, 0, 0);
  return sprite;
}

// A sprite with no frames draws nothing and collides with nothing.
void check_inert(HookedSprite& s, const ZKSprite& other, SDL_Surface* target) {
  FUZZ_CHECK(!s.is_loaded() && s.get_frame_count() == 0 && s.get_currentFrame() == 0,
             "a moved-from sprite has %u frames, shows frame %u", s.get_frame_count(),
             s.get_currentFrame());
  SDL_SetClipRect(target, nullptr);
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 10, 200, 30));
  const std::vector<Uint32> before = fuzz::all_pixels(target);
  s.make_visible();
  s.map_world_to_screen();
  s.draw_onto(target);
  FUZZ_CHECK(fuzz::all_pixels(target) == before, "a moved-from sprite drew");
  FUZZ_CHECK(!s.bb_collision(&other) && !other.bb_collision(&s) && !s.pp_collision(&other) &&
                 !other.pp_collision(&s) && !s.pp_slow_collision(&other),
             "a moved-from sprite collided");
}

// A: from the run's handle; B: by the file constructor.
void make_sprite(fuzz::Input& in, Slot* slot, bool from_handle) {
  Recipe& r = slot->made;
  r.sheet = in.below(static_cast<unsigned>(g_sheets.size()));
  r.grid = in.flag();
  r.columns = small_count(in);
  r.rows = small_count(in);
  slot->bpp = SDL_GetVideoSurface()->format->BitsPerPixel;
  r.keyed = in.flag();
  slot->sprite = made_like(r, from_handle ? From::kHandle : From::kFile);
}

// C, a sibling of the sprite made as `how`, and its twin from a private copy.
struct Third {
  Recipe how;
  std::unique_ptr<HookedSprite> shared, twin;
  void make(const Recipe& like) {
    how = like;
    shared = made_like(how, From::kHandle);
    twin = made_like(how, From::kTwinHandle);
  }
  // C and its twin each moved into a new object; the old ones must be inert.
  void move_on(const ZKSprite& other, SDL_Surface* target) {
    for (std::unique_ptr<HookedSprite>* p : {&shared, &twin}) {
      auto moved = std::make_unique<HookedSprite>(std::move(**p));
      check_inert(**p, other, target);
      *p = std::move(moved);
    }
  }
  // One call of C's own, the same for C and its twin, chosen by `op`.
  void drive(unsigned op, const Recipe& first, const ZKSprite& other, SDL_Surface* target) {
    const unsigned arg = op / 6;
    for (HookedSprite* s : {shared.get(), twin.get()}) {
      switch (op % 6) {
        case 0: s->set_currentFrame(arg % 10); break;
        case 1: s->set_transparent_colour(arg % 2 ? 255 : 0, 0, arg % 3 ? 255 : 0); break;
        case 2: s->create_frames(arg % 5, arg / 5 % 3); break;
        case 3: s->animate(); break;
        case 4:
          s->set_world_position(static_cast<int>(arg % 7) * 5 - 10,
                                static_cast<int>(arg / 7) * 4 - 8);
          break;
        default: break;
      }
    }
    if (op % 6 == 5 && arg % 3 == 2) move_on(other, target);
    else if (op % 6 == 5) make(arg % 2 ? first : how);  // destroyed, and a sibling made anew
  }
};

// C draws, tests and collides with A and B as its twin does.
void check_third(Third& c, const ZKSprite& a, const ZKSprite& b, SDL_Surface* target) {
  HookedSprite &s = *c.shared, &t = *c.twin;
  FUZZ_CHECK(s.get_frame_count() == t.get_frame_count() &&
                 s.get_currentFrame() == t.get_currentFrame() && s.get_width() == t.get_width() &&
                 s.get_height() == t.get_height() && s.get_colour_key() == t.get_colour_key() &&
                 s.is_visible() == t.is_visible(),
             "C: %u frames, frame %u, %dx%d, key 0x%" PRIx32
             "; its twin: %u, %u, %dx%d, 0x%" PRIx32,
             s.get_frame_count(), s.get_currentFrame(), s.get_width(), s.get_height(),
             s.get_colour_key(), t.get_frame_count(), t.get_currentFrame(), t.get_width(),
             t.get_height(), t.get_colour_key());
  std::vector<Uint32> drawn[2];
  HookedSprite* both[2] = {&s, &t};
  for (int i = 0; i < 2; ++i) {
    SDL_SetClipRect(target, nullptr);
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 10, 200, 30));
    both[i]->map_world_to_screen();
    both[i]->draw_onto(target);
    drawn[i] = fuzz::all_pixels(target);
  }
  FUZZ_CHECK(drawn[0] == drawn[1], "C draws other pixels than its twin");
  for (unsigned y = 0; y < 12; ++y)
    for (unsigned x = 0; x < 12; ++x)
      FUZZ_CHECK(s.get_pixel_32(x, y) == t.get_pixel_32(x, y), "C's pixel %u,%u differs", x, y);
  for (const ZKSprite* o : {&a, &b}) {
    FUZZ_CHECK(s.pp_collision(o) == t.pp_collision(o) &&
                   o->pp_collision(&s) == o->pp_collision(&t) &&
                   s.pp_slow_collision(o) == t.pp_slow_collision(o),
               "C collides otherwise than its twin");
  }
}

// --- Reference answers -----------------------------------------------------

int truncated(float v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t >= 2147483647.0) return INT_MAX;
  if (t <= -2147483648.0) return INT_MIN;
  return static_cast<int>(t);
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Box {
  long long left, top, right, bottom;
};

Box box_of(const ZKSprite& s, bool reduced) {
  const long long mx = reduced ? s.get_width() / 10 : 0, my = reduced ? s.get_height() / 10 : 0;
  const long long x = truncated(s.world_x), y = truncated(s.world_y);
  return {x + mx, y + my, x + s.get_width() - mx, y + s.get_height() - my};
}

bool boxes_meet(const Box& a, const Box& b) {
  return !(a.bottom < b.top || b.bottom < a.top || a.right < b.left || b.right < a.left);
}

bool active(const ZKSprite& s) { return s.is_visible() && s.is_loaded(); }

// Where draw_onto may put pixels: the frame's rectangle at the converted
// screen position, inside the clip rectangle; nothing when not drawn.
struct DrawArea {
  bool drawn = false;
  long long x = 0, y = 0, w = 0, h = 0;
  SDL_Rect clip{};
  bool contains(int px, int py) const {
    return drawn && px >= x && px < x + w && py >= y && py < y + h && px >= clip.x &&
           px < clip.x + clip.w && py >= clip.y && py < clip.y + clip.h;
  }
};

bool destination(float v, long long* out) {
  if (std::isnan(v) || v >= 32768.0f) return false;
  *out = v < 0.0f ? 0 : static_cast<long long>(v);
  return true;
}

DrawArea expected_area(const ZKSprite& s, SDL_Surface* target) {
  DrawArea a;
  a.clip = target->clip_rect;
  a.w = s.get_width();
  a.h = s.get_height();
  a.drawn = active(s) && destination(s.get_screen_x(), &a.x) && destination(s.get_screen_y(), &a.y);
  return a;
}

// --- Checks ----------------------------------------------------------------

void check_sprite(const ZKSprite& s, const char* name) {
  if (s.is_loaded()) {
    FUZZ_CHECK(s.get_currentFrame() < s.get_frame_count(), "%s shows frame %u of %u", name,
               s.get_currentFrame(), s.get_frame_count());
    FUZZ_CHECK(s.get_width() > 0 && s.get_height() > 0, "%s is %dx%d", name, s.get_width(),
               s.get_height());
  } else {
    FUZZ_CHECK(s.get_currentFrame() == 0, "unloaded %s shows frame %u", name, s.get_currentFrame());
  }
  FUZZ_CHECK(s.get_animation_depth() <= 4, "%s holds %u records", name, s.get_animation_depth());
  if (s.is_auto_destructing())
    FUZZ_CHECK(s.get_animation_depth() <= 1, "%s self-removing with %u records", name,
               s.get_animation_depth());
  FUZZ_CHECK(s.get_x() == truncated(s.world_x), "%s get_x %d for %a", name, s.get_x(),
             static_cast<double>(s.world_x));
  FUZZ_CHECK(s.get_y() == truncated(s.world_y), "%s get_y %d for %a", name, s.get_y(),
             static_cast<double>(s.world_y));
}

// The state a run-out self-removing animation must leave behind.
struct Before {
  bool destructing;
  float vx, vy, ax, ay;
};

Before before(const ZKSprite& s) {
  return {s.is_auto_destructing(), s.get_x_velocity(), s.get_y_velocity(), s.get_x_acceleration(),
          s.get_y_acceleration()};
}

void check_run_out(HookedSprite& s, const Before& b, const char* name) {
  if (!b.destructing || s.is_auto_destructing() || s.hook_action != 0) return;
  FUZZ_CHECK(!s.is_visible(), "%s still visible after its self-removing animation", name);
  FUZZ_CHECK(s.get_move_interval() == 0 && s.get_accelerate_interval() == 0 &&
                 s.get_animate_interval() == 0,
             "%s timers after removal: move %u accelerate %u animate %u", name,
             s.get_move_interval(), s.get_accelerate_interval(), s.get_animate_interval());
  FUZZ_CHECK(s.get_animation_depth() == 1, "%s has %u records after removal", name,
             s.get_animation_depth());
  FUZZ_CHECK(same_bits(s.get_x_velocity(), b.vx) && same_bits(s.get_y_velocity(), b.vy) &&
                 same_bits(s.get_x_acceleration(), b.ax) && same_bits(s.get_y_acceleration(), b.ay),
             "%s motion changed by its removal", name);
  // And its timers really are off: a long wait and the timed calls leave
  // the position, the velocities and the frame as they are.
  const float x = s.world_x, y = s.world_y, vx = s.get_x_velocity(), vy = s.get_y_velocity();
  const unsigned frame = s.get_currentFrame();
  test_clock::advance(0x7FFFFFFFu);
  s.auto_move();
  s.auto_accelerate();
  s.auto_animate();
  FUZZ_CHECK(same_bits(s.world_x, x) && same_bits(s.world_y, y) &&
                 same_bits(s.get_x_velocity(), vx) && same_bits(s.get_y_velocity(), vy),
             "%s still moves after its removal", name);
  FUZZ_CHECK(s.get_currentFrame() == frame && !s.is_visible(), "%s still animates after its removal",
             name);
}

void check_collisions(const ZKSprite& a, const ZKSprite& b, fuzz::Input& in) {
  const bool ref_bb = active(a) && active(b) && boxes_meet(box_of(a, false), box_of(b, false));
  const bool ref_80 = active(a) && active(b) && boxes_meet(box_of(a, true), box_of(b, true));
  const bool bb = a.bb_collision(&b), bb80 = a.bb_80_collision(&b);
  const bool pp = a.pp_collision(&b), slow = a.pp_slow_collision(&b);
  FUZZ_CHECK(bb == ref_bb, "bb_collision %d, boxes say %d", bb, ref_bb);
  FUZZ_CHECK(bb80 == ref_80, "bb_80_collision %d, reduced boxes say %d", bb80, ref_80);
  FUZZ_CHECK(b.bb_collision(&a) == bb, "bb_collision differs the other way round");
  FUZZ_CHECK(b.bb_80_collision(&a) == bb80, "bb_80_collision differs the other way round");
  FUZZ_CHECK(b.pp_collision(&a) == pp, "pp_collision differs the other way round");
  FUZZ_CHECK(b.pp_slow_collision(&a) == slow, "pp_slow_collision differs the other way round");
  FUZZ_CHECK(pp == slow, "pp_collision %d but pp_slow_collision %d", pp, slow);
  FUZZ_CHECK(!pp || bb, "a pixel hit without a box hit");
  const bool walked = reference::pp_collision(a, b);
  FUZZ_CHECK(pp == walked, "pp_collision %d, the pixel walk %d", pp, walked);
  if (reference::can_meet(a, b)) {
    // Shrunk parts of the overlap: the reduced boxes, and boxes shrunk by a
    // quarter of the width and a third of the height.
    const reference::Box parts[][2] = {
        {reference::reduced_box_of(a), reference::reduced_box_of(b)},
        {reference::box_of(a, a.get_width() / 4, a.get_height() / 3),
         reference::box_of(b, b.get_width() / 4, b.get_height() / 3)}};
    for (const auto& boxes : parts) {
      if (!reference::meet(boxes[0], boxes[1])) continue;
      const reference::Box part = reference::overlap(boxes[0], boxes[1]);
      const bool masks = reference::masks_meet_in(a, b, part),
                 walk = reference::pixels_meet_in(a, b, part);
      FUZZ_CHECK(masks == walk, "masks %d, the pixel walk %d over %lld,%lld to %lld,%lld", masks,
                 walk, part.left, part.top, part.right, part.bottom);
    }
  }
  if (active(a)) FUZZ_CHECK(a.bb_collision(&a), "a visible sprite misses its own box");

  const unsigned px = in.frame_number(), py = in.frame_number();
  const Uint32 v = a.get_pixel_32(px, py);
  if (!a.is_loaded() || px >= static_cast<unsigned>(a.get_width()) ||
      py >= static_cast<unsigned>(a.get_height()))
    FUZZ_CHECK(v == a.get_colour_key(), "get_pixel_32(%u, %u) outside the frame gave 0x%" PRIx32,
               px, py, v);
}

void check_on_screen(ZKSprite& s, unsigned dx, unsigned dy) {
  const float sx = s.world_x - static_cast<float>(static_cast<int>(dx));
  const float sy = s.world_y - static_cast<float>(static_cast<int>(dy));
  const bool on = s.is_on_screen(dx, dy);
  const bool want = s.is_visible() && sx >= 0.0f && sx < kDisplayW && sy >= 0.0f && sy < kDisplayH;
  FUZZ_CHECK(on == want, "is_on_screen %d at %a,%a", on, static_cast<double>(sx),
             static_cast<double>(sy));
  FUZZ_CHECK(same_bits(s.get_screen_x(), sx) || (std::isnan(sx) && std::isnan(s.get_screen_x())),
             "is_on_screen left screen x %a, want %a", static_cast<double>(s.get_screen_x()),
             static_cast<double>(sx));
}

// Draws through `draw` onto `target`, which is first filled with a colour
// from the input and given a clip rectangle, and checks where it drew.
template <class Draw>
void drawn_checked(fuzz::Input& in, HookedSprite& s, SDL_Surface* target, Draw draw) {
  SDL_SetClipRect(target, nullptr);
  SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, in.u8(), in.u8(), in.u8()));
  if (in.flag()) {
    SDL_Rect clip = in.rect(target->w, target->h);
    SDL_SetClipRect(target, &clip);
  }
  const fuzz::Snapshot before(target);
  draw();
  // Hooks may move the sprite during the call; the area is where the screen
  // position stands when the call ends, which is where it was drawn unless
  // a hook ran after the draw (none does: drawing is the last step).
  const DrawArea area = expected_area(s, target);
  int bx = 0, by = 0;
  FUZZ_CHECK(before.only_changed_where([&](int x, int y) { return area.contains(x, y); }, &bx, &by),
             "pixel (%d, %d) changed; drawn %d at %lld,%lld size %lldx%lld, screen %a,%a", bx, by,
             area.drawn, area.x, area.y, area.w, area.h, static_cast<double>(s.get_screen_x()),
             static_cast<double>(s.get_screen_y()));
  SDL_SetClipRect(target, nullptr);
}

struct Targets {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> tiny{nullptr, &SDL_FreeSurface};
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> small{nullptr, &SDL_FreeSurface};
  void remake() {
    tiny.reset(fuzz::make_display_surface(1, 1));
    small.reset(fuzz::make_display_surface(23, 17));
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_sdl();
  fuzz::set_mode(3, kDisplayW, kDisplayH);
  const struct {
    const char* name;
    int w, h;
    fuzz::Rgb (*colour)(int, int);
  } sheets[] = {{"grid", 25, 11, grid_colour}, {"ring", 10, 10, ring_colour},
                {"strip", 15, 10, strip_colour}, {"dot", 1, 1, white},
                {"black", 4, 4, black},          {"checker", 40, 30, checker},
                {"tall", 2, 33, tall}};
  for (const auto& sheet : sheets) {
    const std::string name = std::string(sheet.name) + ".bmp", twin = "twin-" + name;
    g_sheets.push_back(fuzz::write_bmp(name.c_str(), sheet.w, sheet.h, sheet.colour));
    g_twin_sheets.push_back(fuzz::write_bmp(twin.c_str(), sheet.w, sheet.h, sheet.colour));
  }
  g_sheets.push_back(fuzz::fixture_dir() + "/missing.bmp");
  g_twin_sheets.push_back(fuzz::fixture_dir() + "/twin-missing.bmp");
  g_handles.resize(g_sheets.size());
  g_twin_handles.resize(g_sheets.size());
  g_loaded.resize(g_sheets.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::set_mode(in.u8(), kDisplayW, kDisplayH);
  test_clock::set(in.tick());
  // The run's handles, loaded again when first used in this run.
  struct Handles {
    Handles() { g_loaded.assign(g_loaded.size(), false); }
    ~Handles() {
      std::fill(g_handles.begin(), g_handles.end(), nullptr);
      std::fill(g_twin_handles.begin(), g_twin_handles.end(), nullptr);
    }
  } handles;
  Slot slots[2];
  make_sprite(in, &slots[0], true);
  make_sprite(in, &slots[1], false);
  Third third;
  third.make(slots[0].made);
  Targets targets;
  targets.remake();
  static const char* const names[2] = {"A", "B"};
  // VOLAMO_FUZZ_TRACE=1 prints every decoded call, for reading a crash input.
  static const bool trace = std::getenv("VOLAMO_FUZZ_TRACE") != nullptr;

  for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
    const unsigned op = in.u8();
    const unsigned who_byte = in.u8();
    const int who = who_byte & 1;
    HookedSprite& s = *slots[who].sprite;
    HookedSprite& other = *slots[1 - who].sprite;
    const Before was[2] = {before(*slots[0].sprite), before(*slots[1].sprite)};
    bool replaced = false;
    bool reset = false;

    switch (op % 34) {
      case 0: s.set_currentFrame(in.frame_number()); break;
      case 1: {
        const unsigned from = in.frame_number();
        s.set_animation_subset(from, in.frame_number());
        break;
      }
      case 2: {
        const unsigned ms = in.interval();
        s.set_auto_animate(ms, in.frame_number());
        break;
      }
      case 3: s.set_auto_animate(in.interval()); break;
      case 4: s.animate(); break;
      case 5: s.auto_animate(); break;
      case 6: {
        const unsigned from = in.frame_number(), to = in.frame_number(), ms = in.interval();
        s.set_auto_destruct(from, to, ms, in.frame_number());
        break;
      }
      case 7: {
        const unsigned from = in.frame_number(), to = in.frame_number();
        s.set_auto_destruct(from, to, in.interval());
        break;
      }
      case 8: s.clear_animation_stack(); break;
      case 9: s.push_animation_stack(); break;
      case 10: s.pop_animation_stack(); break;
      case 11: {
        const float vx = in.coordinate();
        s.set_velocities(vx, in.coordinate());
        break;
      }
      case 12: {
        const float ax = in.coordinate();
        s.set_accelerations(ax, in.coordinate());
        break;
      }
      case 13:
        s.world_x = in.coordinate();
        s.world_y = in.coordinate();
        break;
      case 14: {
        const int x = in.integer();
        s.set_world_position(x, in.integer());
        break;
      }
      case 15: s.move(); break;
      case 16: s.accelerate(); break;
      case 17: s.set_auto_move(in.interval()); break;
      case 18: s.set_auto_accelerate(in.interval()); break;
      case 19:
        s.auto_move();
        s.auto_accelerate();
        break;
      case 20: {
        const int dx = in.integer(), dy = in.integer();
        drawn_checked(in, s, SDL_GetVideoSurface(), [&] { s.update_everything(dx, dy); });
        break;
      }
      case 21: drawn_checked(in, s, SDL_GetVideoSurface(), [&] { s.update_everything(); }); break;
      case 22: {
        const int dx = in.integer(), dy = in.integer();
        s.map_world_to_screen(dx, dy);
        SDL_Surface* t = in.flag() ? targets.small.get() : targets.tiny.get();
        drawn_checked(in, s, t, [&] { s.draw_onto(t); });
        break;
      }
      case 23: drawn_checked(in, s, SDL_GetVideoSurface(), [&] { s.draw(); }); break;
      case 24: s.draw_onto(nullptr); break;
      case 25:
        switch (in.below(5)) {
          case 0: s.make_visible(); break;
          case 1: s.make_invisible(); break;
          case 2: s.hide(); break;
          case 3: s.set_visibility(in.flag()); break;
          default: {
            const bool was_visible = s.is_visible();
            FUZZ_CHECK(s.toggle_visibility() == !was_visible, "toggle_visibility result");
            FUZZ_CHECK(s.is_visible() == !was_visible, "toggle_visibility effect");
          }
        }
        break;
      case 26: {
        const int r = in.integer(), g = in.integer();
        s.set_transparent_colour(r, g, in.integer());
        break;
      }
      case 27: test_clock::set(in.tick()); break;
      case 28: test_clock::advance(in.interval()); break;
      case 29:
        check_collisions(s, other, in);
        check_collisions(s, s, in);
        break;
      case 30: {
        const unsigned dx = in.frame_number();
        check_on_screen(s, dx, in.frame_number());
        break;
      }
      case 31:
        s.initialize_sprite();
        reset = true;
        break;
      case 32: {
        // A new sprite, possibly cut at another depth than the one it meets.
        const SDL_Surface* display = SDL_GetVideoSurface();
        fuzz::set_mode(in.u8(), kDisplayW, kDisplayH);
        if (SDL_GetVideoSurface() != display) targets.remake();
        make_sprite(in, &slots[who], who == 0);
        replaced = true;
        break;
      }
      default: {
        s.hook_action = in.below(9);
        if (in.flag()) {
          const unsigned columns = in.frame_number();
          s.create_frames(columns, in.frame_number());
        }
        break;
      }
    }

    if (trace) {
      for (int i = 0; i < 2; ++i) {
        const ZKSprite& t = *slots[i].sprite;
        std::fprintf(stderr,
                     "step %d op %u on %s | %s: frame %u/%u depth %u visible %d destruct %d "
                     "world %g,%g\n",
                     step, op % 34, names[who], names[i], t.get_currentFrame(), t.get_frame_count(),
                     t.get_animation_depth(), t.is_visible(), t.is_auto_destructing(),
                     static_cast<double>(t.world_x), static_cast<double>(t.world_y));
      }
    }
    if (who_byte & 2) third.drive(op, slots[0].made, *slots[1].sprite, targets.small.get());
    check_third(third, *slots[0].sprite, *slots[1].sprite, targets.small.get());
    for (int i = 0; i < 2; ++i) {
      check_sprite(*slots[i].sprite, names[i]);
      if (!(replaced && i == who) && !(reset && i == who))
        check_run_out(*slots[i].sprite, was[i], names[i]);
    }
  }
  return 0;
}
