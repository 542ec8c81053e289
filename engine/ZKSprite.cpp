/*
 * Moves, animates, draws and hit-tests a sprite whose frames come from a sheet that other sprites
 * may share. Changing the frame, grid or key records numbers and forgets the cached surface;
 * shown_surface() fetches the matching frame set and frame once a draw, pixel read or collision
 * test needs them. run_timers() moves, animates and accelerates in that order, then maps world to
 * screen coordinates, which drawing reads. Collision tests work on world coordinates and need no
 * mapping first. A finite animation that ends falls back to the record below it on a small stack.
 */
#include "ZKSprite.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ZKFrames.h"

namespace {

// Truncates toward zero; NaN gives 0 and values beyond the int range the
// nearest int, so the conversion is defined for every float.
int truncate_to_int(float v) {
  if (std::isnan(v)) return 0;
  // The limit is 2 to the 31st, which a float holds exactly. INT_MAX would itself round up to that
  // value as a float, so the test is "at or above it", not "above INT_MAX".
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// A screen coordinate as a blit destination: negative values (including
// -infinity) become 0 and the fraction is dropped. False when the value is
// NaN or too large for the rectangle's signed 16-bit coordinate.
bool to_rect_coordinate(float v, Sint16* out) {
  // NaN makes every ordered comparison false, so without its own test it would reach the cast,
  // where the result is undefined. 32767.9 still passes and becomes 32767.
  if (std::isnan(v) || v >= 32768.0f) return false;
  *out = v < 0.0f ? 0 : static_cast<Sint16>(static_cast<int>(v));
  return true;
}

// The pixel value stored at p, `bytes` (1 to 4) wide, in the machine's order.
inline Uint32 load_pixel(const Uint8* p, int bytes) {
  switch (bytes) {
    case 1:
      return *p;
    case 2: {
      // Copied rather than read through a cast pointer, so neither alignment nor aliasing rules
      // are broken.
      Uint16 v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      // No integer type is three bytes wide, so the value is assembled by hand: bytes 11 22 33
      // (hex) give 0x332211 on a little-endian machine and 0x112233 on a big-endian one.
      if (SDL_BYTEORDER == SDL_LIL_ENDIAN)
        return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
      return Uint32(p[2]) | Uint32(p[1]) << 8 | Uint32(p[0]) << 16;
    default: {
      Uint32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// One frame's part of an overlap walk: the first visited pixel, the row
// pitch and pixel width in bytes, and the transparent value.
struct Walk {
  const Uint8* start;
  int pitch;
  int bytes;
  Uint32 key;
};

// Visits `rows` x `cols` positions row by row and answers whether one is
// opaque in both frames. A and B are the pixel widths, known at compile time
// for the common case of equal widths (0 = read at run time).
template <int A, int B>
bool walk_overlap(const Walk& a, const Walk& b, long long rows, long long cols) {
  const int abytes = A ? A : a.bytes;
  const int bbytes = B ? B : b.bytes;
  for (long long r = 0; r < rows; ++r) {
    const Uint8* pa = a.start + r * a.pitch;
    const Uint8* pb = b.start + r * b.pitch;
    for (long long c = 0; c < cols; ++c) {
      // The second frame is read only where the first is opaque, and the first common opaque
      // position ends the walk. Frames that never overlap opaquely cost the full rows times cols.
      if (load_pixel(pa, abytes) != a.key && load_pixel(pb, bbytes) != b.key) return true;
      pa += abytes;
      pb += bbytes;
    }
  }
  return false;
}

}  // namespace

// A failed load hands a null sheet on, and construct() then makes a sprite with no frames; nothing
// is thrown for it here.
ZKSprite::ZKSprite(const char* image_file, unsigned int columns) {
  construct(ZKSheet::load(image_file), columns, 1);
}

ZKSprite::ZKSprite(const char* image_file, unsigned int columns, unsigned int rows) {
  construct(ZKSheet::load(image_file), columns, rows);
}

ZKSprite::ZKSprite(std::shared_ptr<ZKSheet> sheet, unsigned int columns, unsigned int rows) {
  construct(std::move(sheet), columns, rows);
}

ZKSprite::ZKSprite(ZKSprite&& other) noexcept { take(other); }

ZKSprite& ZKSprite::operator=(ZKSprite&& other) noexcept {
  // take() ends by emptying its source, so moving a sprite onto itself would lose its frames and
  // sheet.
  if (this != &other) take(other);
  return *this;
}

ZKSprite::~ZKSprite() = default;

// The sheet and frame set change hands without cutting or copying a pixel. The raw current_surface
// stays valid because the set that owns the surface comes along. A member added to the class has
// to be added here too, or a moved sprite loses it.
void ZKSprite::take(ZKSprite& o) noexcept {
  visible = o.visible;
  frame_height = o.frame_height;
  frame_width = o.frame_width;
  first_frame = o.first_frame;
  last_frame = o.last_frame;
  loop_forever = o.loop_forever;
  loops_left = o.loops_left;
  last_move_time = o.last_move_time;
  last_animate_time = o.last_animate_time;
  last_accelerate_time = o.last_accelerate_time;
  move_interval = o.move_interval;
  animate_interval = o.animate_interval;
  accelerate_interval = o.accelerate_interval;
  stack_top = o.stack_top;
  std::copy(std::begin(o.animation_stack), std::end(o.animation_stack), animation_stack);
  shown_frame = o.shown_frame;
  auto_destruct = o.auto_destruct;
  frame_count = o.frame_count;
  sheet = std::move(o.sheet);
  frames = std::move(o.frames);
  cut_columns = o.cut_columns;
  cut_rows = o.cut_rows;
  current_surface = o.current_surface;
  surface_index = o.surface_index;
  colour_key = o.colour_key;
  keyed = o.keyed;
  std::copy(std::begin(o.key_rgb), std::end(o.key_rgb), key_rgb);
  world_x = o.world_x;
  world_y = o.world_y;
  velocity_x = o.velocity_x;
  velocity_y = o.velocity_y;
  acceleration_x = o.acceleration_x;
  acceleration_y = o.acceleration_y;
  screen_x = o.screen_x;
  screen_y = o.screen_y;
  margin_y = o.margin_y;
  margin_x = o.margin_x;
  // The source's handles are null by now, but its frame count and cached surface are not. Without
  // this it would still point into a set it no longer holds.
  o.drop_frames();
  o.sheet.reset();
}

// The order matters: the frame size must be known before create_frames(), which refuses sizes
// below a pixel, and the frame range before the push, which records it. A column or row count of 0
// is taken as 1, so the divisions are defined.
void ZKSprite::construct(std::shared_ptr<ZKSheet> from, unsigned int columns, unsigned int rows) {
  columns = std::max(columns, 1u);
  rows = std::max(rows, 1u);
  initialize_sprite();
  sheet = std::move(from);
  if (sheet) {
    // The division drops any remainder: a sheet 100 pixels wide in 3 columns gives frames of 33,
    // and its last pixel column belongs to no frame.
    frame_height = static_cast<int>(static_cast<unsigned int>(sheet->height()) / rows);
    frame_width = static_cast<int>(static_cast<unsigned int>(sheet->width()) / columns);
  }
  create_frames(columns, rows);  // sets frame_count to what could be cut
  first_frame = 0;
  last_frame = frame_count ? frame_count - 1 : 0;
  set_currentFrame(0);
  margin_y = frame_height / 10;
  margin_x = frame_width / 10;
  // Record 0 becomes the resting state: frame 0, the whole range, interval 0. A finite animation
  // pushed later lands in slot 1 and pops back to this one when it ends, which stops the timer.
  clear_animation_stack();
  push_animation_stack();
}

void ZKSprite::initialize_sprite() {
  velocity_x = velocity_y = 0;
  acceleration_x = acceleration_y = 0;
  // One clock reading serves all three timers, so their intervals count from the same moment. An
  // interval of 0 means the timer is off (see is_due).
  const Uint32 now = SDL_GetTicks();
  last_move_time = last_animate_time = last_accelerate_time = now;
  move_interval = animate_interval = accelerate_interval = 0;
  loop_forever = false;
  loops_left = 0;
  auto_destruct = false;
  visible = true;
  world_x = world_y = 0;
  screen_x = screen_y = 0;
}

void ZKSprite::create_frames() { create_frames(frame_count, 1); }

// The count must be zero before set_currentFrame(), which then resets the indexes and the cached
// surface. The sheet is kept, so a later create_frames() can cut again.
void ZKSprite::drop_frames() {
  frames.reset();
  frame_count = 0;
  set_currentFrame(0);
}

// Only the grid is recorded here; shown_surface() gets the pixels later. The frame size is taken
// as it stands, not worked out from the grid. Each early return leaves the sprite without frames.
void ZKSprite::create_frames(unsigned int columns, unsigned int rows) {
  columns = std::max(columns, 1u);
  rows = std::max(rows, 1u);
  const unsigned int shown = shown_frame;  // kept across a cut that succeeds
  drop_frames();  // until the cut succeeds
  // A frame narrower or lower than a pixel means the sheet is too small for
  // the grid; such a sprite has no frames rather than empty ones.
  if (!sheet || frame_width <= 0 || frame_height <= 0) return;
  // Multiplied in 64 bits: 65536 columns by 65536 rows would wrap to 0 in 32 bits and pass the
  // limit of one cell per sheet pixel.
  const unsigned long long cells = static_cast<unsigned long long>(columns) * rows;
  if (cells > static_cast<unsigned long long>(sheet->width()) *
                  static_cast<unsigned long long>(sheet->height()))
    return;
  // Frames are in the display's current format: after a video mode change
  // they are cut from the sheet converted to it.
  if (!sheet->format_.is_display()) {
    // When no converted sheet can be had, the old one stays in place, so a later call can try
    // again.
    std::shared_ptr<ZKSheet> source = ZKSheet::in_display_format(sheet);
    if (!source) return;
    sheet = std::move(source);
    // The key's colour as a pixel value of the new format.
    if (keyed)
      colour_key = SDL_MapRGB(SDL_GetVideoSurface()->format, key_rgb[0], key_rgb[1], key_rgb[2]);
  }
  cut_columns = columns;
  cut_rows = rows;
  frame_count = static_cast<unsigned int>(cells);
  // A cut into fewer frames must not leave a range beyond the table: an
  // animation stepping toward a last frame it can never show would stand
  // still, and a finite or self-removing one would never run out.
  const unsigned int last = frame_count - 1;
  // The end is limited first because the start is then limited to it: the range 6..9 with 4 frames
  // left becomes 3..3.
  const auto fit = [last](unsigned int& from, unsigned int& to) {
    to = std::min(to, last);
    from = std::min(from, to);
  };
  fit(first_frame, last_frame);
  // Stacked records are fitted as well, since pop_animation_stack() restores their ranges
  // unchecked.
  for (AnimationRecord& record : animation_stack) fit(record.first_frame, record.last_frame);
  set_currentFrame(shown);
}

zk::KeyState ZKSprite::key_state() const { return {keyed, colour_key}; }

// Null `frames` means the set is still to be found, null current_surface that the frame is. Either
// can be null again after a failure, and the next call then retries. The set owns the returned
// surface, so the pointer must not be kept beyond it.
SDL_Surface* ZKSprite::shown_surface() const {
  if (!frame_count) return nullptr;
  if (!frames) {
    frames =
        zk::FrameSet::of(sheet, {cut_columns, cut_rows, frame_width, frame_height}, key_state());
    // A pointer cached from an earlier set may outlive its surface.
    current_surface = nullptr;
  }
  if (!current_surface && frames) current_surface = frames->frame(surface_index);
  return current_surface;
}

void ZKSprite::set_currentFrame(unsigned int n) {
  if (frame_count == 0) {
    shown_frame = 0;
    surface_index = 0;
    current_surface = nullptr;
    return;
  }
  // A number past the end shows the last frame: 9 of 4 frames gives 3. The animation range is not
  // consulted.
  shown_frame = n >= frame_count ? frame_count - 1 : n;
  // animate() raises shown_frame before its hook runs and limits it only afterwards. surface_index
  // keeps a valid index meanwhile, so a hook that draws still gets a real frame.
  surface_index = shown_frame;
  current_surface = nullptr;  // found when first needed
}

// A float holds whole numbers exactly only up to 16777216; 16777217 is stored as 16777216.
void ZKSprite::set_world_position(int x, int y) {
  world_x = static_cast<float>(x);
  world_y = static_cast<float>(y);
}

int ZKSprite::get_x() const { return truncate_to_int(world_x); }
int ZKSprite::get_y() const { return truncate_to_int(world_y); }

// (dx, dy) is the world point that lands on the screen's top left corner: world x 500 with dx 420
// gives screen x 80. The world position is unchanged.
void ZKSprite::map_world_to_screen(int dx, int dy) {
  screen_x = world_x - static_cast<float>(dx);
  screen_y = world_y - static_cast<float>(dy);
}

void ZKSprite::map_world_to_screen() {
  screen_x = world_x;
  screen_y = world_y;
}

bool ZKSprite::toggle_visibility() {
  visible = !visible;
  return visible;
}

// Needs a video mode, because the key is a pixel value of the display's format; without one the
// old key stays. The RGB parts are kept so that create_frames() can map them again after a mode
// change.
void ZKSprite::set_transparent_colour(int red, int green, int blue) {
  SDL_Surface* display = SDL_GetVideoSurface();
  if (!display) return;
  key_rgb[0] = static_cast<Uint8>(red);
  key_rgb[1] = static_cast<Uint8>(green);
  key_rgb[2] = static_cast<Uint8>(blue);
  const Uint32 key = SDL_MapRGB(display->format, key_rgb[0], key_rgb[1], key_rgb[2]);
  // Pixel values are compared, not colours. In a 5-6-5 format red 250 and red 255 give the same
  // value, so the current frames still fit and are kept.
  if (!keyed || key != colour_key) {
    // Frames with this key are found when next needed; nothing shared is
    // changed, and the sheet is never keyed.
    frames.reset();
    current_surface = nullptr;
  }
  colour_key = key;
  keyed = true;
}

void ZKSprite::draw_onto(SDL_Surface* target) {
  SDL_Rect at;
  // Placement is checked before the surface is fetched, so a hidden or unplaceable sprite causes
  // no frame to be cut.
  if (!target || !drawn_rect(&at)) return;
  SDL_Surface* surface = shown_surface();
  if (!surface) return;
  SDL_Rect source = {0, 0, at.w, at.h};
  // SDL clips to the target and writes the clipped rectangle back into `at`, which is a local
  // copy.
  SDL_UpperBlit(surface, &source, target, &at);
}

void ZKSprite::draw() { draw_onto(SDL_GetVideoSurface()); }

void ZKSprite::set_velocities(float vx, float vy) {
  velocity_x = vx;
  velocity_y = vy;
}

// The hook runs between the step and the mapping, so a position it corrects is the one that gets
// drawn. The mapping here has no offset; run_timers() maps again with the caller's.
void ZKSprite::move() {
  world_x += velocity_x;
  world_y += velocity_y;
  movement_callback();
  map_world_to_screen();
}

void ZKSprite::set_auto_move(unsigned int ms) { move_interval = ms; }

// Fires at most once per call and restarts from now, so a long pause yields one step, not a burst
// of missed ones. The comparison is strict: an interval of 20 fires after 21 ms at the earliest.
bool ZKSprite::is_due(Uint32* last_time, unsigned int interval) {
  if (interval == 0) return false;
  const Uint32 now = SDL_GetTicks();
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
  // is 32 ms.
  if (static_cast<Uint32>(now - *last_time) <= interval) return false;
  *last_time = now;
  return true;
}

void ZKSprite::auto_move() {
  if (is_due(&last_move_time, move_interval)) move();
}

void ZKSprite::set_accelerations(float ax, float ay) {
  acceleration_x = ax;
  acceleration_y = ay;
}

void ZKSprite::accelerate() {
  velocity_x += acceleration_x;
  velocity_y += acceleration_y;
  // Called last, so the hook sees the new velocity and can limit it before the next move.
  acceleration_callback();
}

void ZKSprite::set_auto_accelerate(unsigned int ms) { accelerate_interval = ms; }

void ZKSprite::auto_accelerate() {
  if (is_due(&last_accelerate_time, accelerate_interval)) accelerate();
}

void ZKSprite::update_everything(int dx, int dy) {
  run_timers(dx, dy);
  draw();
}

void ZKSprite::update_everything() { update_everything(0, 0); }

// --- Drawing only what changed -----------------------------------------------

void ZKSprite::run_timers(int dx, int dy) {
  // Moving comes before accelerating: with velocity 2, acceleration 1 and both due, the sprite
  // moves by 2 and only the next step is 3. The mapping runs even when no timer was due, since the
  // offset may have changed.
  auto_move();
  auto_animate();
  auto_accelerate();
  map_world_to_screen(dx, dy);
}

void ZKSprite::run_timers() { run_timers(0, 0); }

// `where` is written only when the answer is true.
bool ZKSprite::drawn_rect(SDL_Rect* where) const {
  if (!visible || frame_count == 0) return false;
  SDL_Rect at;
  if (!to_rect_coordinate(screen_x, &at.x) || !to_rect_coordinate(screen_y, &at.y)) return false;
  // Capped because the field has 16 bits: a width of 65536 would otherwise become 0.
  at.w = static_cast<Uint16>(std::min(frame_width, 0xFFFF));
  at.h = static_cast<Uint16>(std::min(frame_height, 0xFFFF));
  *where = at;
  return true;
}

// -----------------------------------------------------------------------------

// --- Animation -------------------------------------------------------------

void ZKSprite::set_animation_subset(unsigned int from_frame, unsigned int to_frame) {
  const unsigned int last = frame_count ? frame_count - 1 : 0;
  // The order of these limits keeps from <= to <= last: asking for 6..2 with 4 frames gives from
  // 3, then to 3. Nothing is pushed here; set_auto_animate() records the range.
  if (from_frame > last) from_frame = last;
  if (to_frame < from_frame) to_frame = from_frame;
  if (to_frame > last) to_frame = last;
  first_frame = from_frame;
  last_frame = to_frame;
  set_currentFrame(from_frame);
}

// The push comes last because it records the members just set. The new animation's own record goes
// on top, and the one beneath is what it returns to.
void ZKSprite::set_auto_animate(unsigned int ms, unsigned int loops) {
  loop_forever = loops == 0;
  animate_interval = ms;
  loops_left = loops;
  push_animation_stack();
}

void ZKSprite::set_auto_animate(unsigned int ms) { set_auto_animate(ms, 0); }

void ZKSprite::animate() {
  ++shown_frame;  // raw: limited only at the end, after the hook
  if (loop_forever) {
    if (shown_frame > last_frame) set_currentFrame(first_frame);
  } else if (shown_frame > last_frame) {
    // loops_left counts the pass in progress: with 2, the first end leaves 1 and restarts, the
    // second leaves 0 and finishes. The test keeps an unsigned 0 from wrapping when animate() runs
    // with no passes set.
    const bool had_passes = loops_left > 0;
    if (had_passes) --loops_left;
    if (loops_left != 0) {
      set_currentFrame(first_frame);
    } else if (!auto_destruct) {
      // Return to the animation below; with none, stop on the last frame.
      const bool returns = had_passes && stack_top >= 1;
      if (had_passes) pop_animation_stack();
      if (!returns) {
        // With no record below, the pop restored nothing, so last_frame is still the finished
        // animation's. Interval 0 stops the timer there.
        shown_frame = last_frame;
        animate_interval = 0;
      }
    } else {
      make_invisible();
      set_auto_accelerate(0);
      set_auto_move(0);
      // Must be cleared before the pushes below, which do nothing while it is set.
      // set_auto_animate(0) then leaves the timer off and, counting as endless, puts its record in
      // slot 0.
      auto_destruct = false;
      clear_animation_stack();
      set_auto_animate(0);
      push_animation_stack();
    }
  }
  // The hook may change shown_frame; the call after it limits the result to the frames there are.
  animation_callback();
  set_currentFrame(shown_frame);
}

void ZKSprite::auto_animate() {
  if (is_due(&last_animate_time, animate_interval)) animate();
}

void ZKSprite::set_auto_destruct(unsigned int from_frame, unsigned int to_frame, unsigned int ms,
                                 unsigned int loops) {
  // A self-removal already under way is not restarted or altered by a second call.
  if (auto_destruct) return;
  make_visible();
  // 0 would mean an endless animation, which never reaches the removal.
  if (loops == 0) loops = 1;
  clear_animation_stack();
  set_animation_subset(from_frame, to_frame);
  set_auto_animate(ms, loops);
  // Set last: the push inside set_auto_animate() is skipped while this is true.
  auto_destruct = true;
}

void ZKSprite::set_auto_destruct(unsigned int from_frame, unsigned int to_frame, unsigned int ms) {
  set_auto_destruct(from_frame, to_frame, ms, 1);
}

void ZKSprite::clear_animation_stack() { stack_top = -1; }

// A push while self-removing is ignored, so the stack stays as set_auto_destruct() left it.
void ZKSprite::push_animation_stack() {
  if (auto_destruct) return;
  // Slots run from 0 to 3; a push onto a full stack overwrites the top one.
  if (++stack_top == 4) stack_top = 3;
  // An endless animation never finishes and so never returns to anything below; it becomes the new
  // bottom.
  if (loop_forever) stack_top = 0;
  AnimationRecord& top = animation_stack[stack_top];
  top.frame = get_currentFrame();
  top.first_frame = first_frame;
  top.last_frame = last_frame;
  top.loop_forever = loop_forever;
  top.loops_left = loops_left;
  top.interval = animate_interval;
}

void ZKSprite::pop_animation_stack() {
  if (auto_destruct || stack_top < 0) return;
  // The top record is the animation that just ended; the one beneath is restored. Records are not
  // updated as animations run, so one interrupted after 2 of 3 passes comes back with all 3 and at
  // the frame it had when pushed.
  if (--stack_top < 0) return;
  const AnimationRecord& top = animation_stack[stack_top];
  set_currentFrame(top.frame);
  first_frame = top.first_frame;
  last_frame = top.last_frame;
  loop_forever = top.loop_forever;
  loops_left = top.loops_left;
  animate_interval = top.interval;
}

// --- Collision tests -----------------------------------------------------

ZKSprite::Box ZKSprite::box() const {
  // Held as long long so that adding the frame size to a position near INT_MAX cannot overflow.
  const long long left = get_x(), top = get_y();
  return {left, top, left + frame_width, top + frame_height};
}

// With the margins construct() sets, a tenth per side, a frame 50 wide is tested as 40 wide. Below
// 10 pixels the margin rounds down to 0 and nothing is taken off.
ZKSprite::Box ZKSprite::reduced_box() const {
  Box b = box();
  return {b.left + margin_x, b.top + margin_y, b.right - margin_x, b.bottom - margin_y};
}

// Boxes that merely touch count as meeting: one spanning 0 to 10 meets one starting at 10.
bool ZKSprite::meet(const Box& a, const Box& b) {
  return !(a.bottom < b.top || b.bottom < a.top || a.right < b.left || b.right < a.left);
}

// The cheap tests come first, so frames are cut only for sprites whose boxes meet. `overlap` is
// written only on a true answer.
bool ZKSprite::boxes_meet(const ZKSprite* other, Box* overlap) const {
  if (!other || !visible || !other->visible || !is_loaded() || !other->is_loaded()) return false;
  const Box a = box(), b = other->box();
  if (!meet(a, b)) return false;
  // A shown frame that could not be made (memory ran out) is no frame: the
  // box tests answer as for a sprite without frames.
  if (!shown_surface() || !other->shown_surface()) return false;
  if (overlap)
    *overlap = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  return true;
}

bool ZKSprite::bb_collision(const ZKSprite* other) const { return boxes_meet(other, nullptr); }

bool ZKSprite::bb_80_collision(const ZKSprite* other) const {
  if (!other || !visible || !other->visible || !is_loaded() || !other->is_loaded()) return false;
  return meet(reduced_box(), other->reduced_box()) && shown_surface() && other->shown_surface();
}

bool ZKSprite::pp_collision(const ZKSprite* other) const {
  Box o;
  if (!boxes_meet(other, &o)) return false;
  SDL_Surface* a = shown_surface();
  SDL_Surface* b = other->shown_surface();
  if (!a || !b) return false;
  // Run-length accelerated frames have readable pixels only while locked.
  SDL_LockSurface(a);
  // Sprites that share a frame set can show the very same surface. SDL counts locks, so locking it
  // twice is fine as long as it is unlocked twice.
  SDL_LockSurface(b);
  bool hit = false;
  const long long rows = o.bottom - o.top, cols = o.right - o.left;
  // Boxes that only touch have an overlap of zero rows or columns, so they never hit here although
  // bb_collision() says they do.
  if (a->pixels && b->pixels && rows > 0 && cols > 0) {
    const Box ab = box(), bb = other->box();
    const int abytes = a->format->BytesPerPixel, bbytes = b->format->BytesPerPixel;
    // Overlap minus own corner gives the starting pixel inside each frame: with sprites 50 wide at
    // x 100 and 130, the walk covers 20 columns, from column 30 of the first and column 0 of the
    // second.
    const Walk wa = {static_cast<const Uint8*>(a->pixels) + (o.top - ab.top) * a->pitch +
                         (o.left - ab.left) * abytes,
                     a->pitch, abytes, colour_key};
    const Walk wb = {static_cast<const Uint8*>(b->pixels) + (o.top - bb.top) * b->pitch +
                         (o.left - bb.left) * bbytes,
                     b->pitch, bbytes, other->colour_key};
    // Widths can differ when the two sprites' frames were made under display modes of different
    // depth.
    if (abytes != bbytes) hit = walk_overlap<0, 0>(wa, wb, rows, cols);
    else if (abytes == 1) hit = walk_overlap<1, 1>(wa, wb, rows, cols);
    else if (abytes == 2) hit = walk_overlap<2, 2>(wa, wb, rows, cols);
    else if (abytes == 3) hit = walk_overlap<3, 3>(wa, wb, rows, cols);
    else hit = walk_overlap<4, 4>(wa, wb, rows, cols);
  }
  SDL_UnlockSurface(a);
  SDL_UnlockSurface(b);
  return hit;
}

// A missing surface or a position outside the frame reads as the key value, which the collision
// tests take as transparent.
Uint32 ZKSprite::read_pixel(unsigned int px, unsigned int py) const {
  SDL_Surface* s = shown_surface();
  if (!s || px >= static_cast<unsigned int>(frame_width) ||
      py >= static_cast<unsigned int>(frame_height))
    return colour_key;
  SDL_LockSurface(s);
  Uint32 value = colour_key;
  if (s->pixels)
    value = load_pixel(static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(py) * s->pitch +
                           static_cast<size_t>(px) * s->format->BytesPerPixel,
                       s->format->BytesPerPixel);
  SDL_UnlockSurface(s);
  return value;
}

// For frames of any other pixel width the answer is the key value, not a converted pixel.
Uint32 ZKSprite::get_pixel_32(unsigned int px, unsigned int py) const {
  const SDL_Surface* s = shown_surface();
  if (!s || s->format->BytesPerPixel != 4) return colour_key;
  return read_pixel(px, py);
}

// Walks the same overlap as pp_collision(), but read_pixel() locks and unlocks for each position,
// where pp_collision() locks each surface once for the whole walk.
bool ZKSprite::pp_slow_collision(const ZKSprite* other) const {
  Box o;
  if (!boxes_meet(other, &o)) return false;
  const Box ab = box(), bb = other->box();
  for (long long y = o.top; y < o.bottom; ++y) {
    for (long long x = o.left; x < o.right; ++x) {
      if (read_pixel(static_cast<unsigned int>(x - ab.left), static_cast<unsigned int>(y - ab.top)) !=
              colour_key &&
          other->read_pixel(static_cast<unsigned int>(x - bb.left),
                            static_cast<unsigned int>(y - bb.top)) != other->colour_key)
        return true;
    }
  }
  return false;
}

// Also overwrites the screen position, even for a hidden sprite. Only the top left corner is
// tested: a sprite at x -1 is not on screen, however wide it is.
bool ZKSprite::is_on_screen(unsigned int dx, unsigned int dy) {
  map_world_to_screen(static_cast<int>(dx), static_cast<int>(dy));
  const SDL_Surface* display = SDL_GetVideoSurface();
  if (!visible || !display) return false;
  return screen_x >= 0.0f && screen_x < static_cast<float>(display->w) && screen_y >= 0.0f &&
         screen_y < static_cast<float>(display->h);
}

bool ZKSprite::is_on_screen() { return is_on_screen(0, 0); }
