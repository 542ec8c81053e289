/*
 * Steps a sprite's position, frame and velocity by timers, and draws it and tests it for
 * collisions from that state. Frames are found late: create_frames settles only the grid and the
 * count, set_currentFrame forgets the surface, and shown_surface fetches the frame set and the
 * surface when a draw or a test needs them. run_timers moves before it accelerates, so a new
 * velocity first counts at the next move. Collision tests read the world position and drawing
 * reads the mapped screen position, so a changed world position shows only after a mapping.
 */
#include "ZKSprite.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ZKFrames.h"

namespace {

// Truncates toward zero; NaN gives 0 and values beyond the int range the
// nearest int, so the conversion is defined for every float.
int truncate_to_int(float v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // The bound is 2^31 because a float holds it exactly and cannot hold INT_MAX. The next float
  // below it, 2147483520, converts without overflow.
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// A screen coordinate as a blit destination: negative values (including
// -infinity) become 0 and the fraction is dropped. False when the value is
// NaN or too large for the rectangle's signed 16-bit coordinate.
bool to_rect_coordinate(float v, Sint16* out) {
  // Tests the value before truncation, so 32767.9 passes and becomes 32767, while 32768 is
  // refused.
  if (std::isnan(v) || v >= 32768.0f) return false;
  *out = v < 0.0f ? 0 : static_cast<Sint16>(static_cast<int>(v));
  return true;
}

}  // namespace

ZKSprite::ZKSprite(const char* image_file, unsigned int columns) {
  construct(ZKSheet::load(image_file), columns, 1);
}

ZKSprite::ZKSprite(const char* image_file, unsigned int columns, unsigned int rows) {
  construct(ZKSheet::load(image_file), columns, rows);
}

ZKSprite::ZKSprite(std::shared_ptr<ZKSheet> sheet, unsigned int columns, unsigned int rows) {
  construct(std::move(sheet), columns, rows);
}

ZKSprite::~ZKSprite() = default;

void ZKSprite::construct(std::shared_ptr<ZKSheet> from, unsigned int columns, unsigned int rows) {
  // Both are divisors below, so 0 has to become 1 first.
  columns = std::max(columns, 1u);
  rows = std::max(rows, 1u);
  // Also sets the idle flags and interval that the push at the end saves as the bottom record.
  initialize_sprite();
  frames.sheet = std::move(from);
  if (frames.sheet) {
    // The division drops the remainder: 100 pixels over 3 columns gives frames of 33, and the last
    // pixel column is not used. More columns than pixels gives 0, which create_frames refuses.
    frames.frame_height =
        static_cast<int>(static_cast<unsigned int>(frames.sheet->height()) / rows);
    frames.frame_width =
        static_cast<int>(static_cast<unsigned int>(frames.sheet->width()) / columns);
  }
  create_frames(columns, rows);  // sets the frame count to what could be cut
  animation.first_frame = 0;
  // Without frames the range is 0..0; count - 1 would wrap to the largest unsigned value.
  animation.last_frame = shown.count ? shown.count - 1 : 0;
  set_currentFrame(0);
  // A frame 64 pixels wide gets a margin of 6 on each side, so its reduced box is 52 wide.
  frames.margin_y = frames.frame_height / 10;
  frames.margin_x = frames.frame_width / 10;
  // Leaves exactly one record, the idle state with interval 0. A first finite animation goes above
  // it as record 1, and when its passes run out the pop returns here and the timer is off again.
  clear_animation_stack();
  push_animation_stack();
}

void ZKSprite::initialize_sprite() {
  velocity_x = velocity_y = 0;
  motion.acceleration_x = motion.acceleration_y = 0;
  const Uint32 now = SDL_GetTicks();
  // All three timers count from this moment, and setting an interval later does not restart them.
  // A sprite idle for 500 ms and then given an interval of 100 is due at its next check.
  timers.move.last = timers.animate.last = timers.accelerate.last = now;
  timers.move.interval = timers.animate.interval = timers.accelerate.interval = 0;
  animation.loop_forever = false;
  animation.loops_left = 0;
  animation.auto_destruct = false;
  visible = true;
  world_x = world_y = 0;
  motion.screen_x = motion.screen_y = 0;
}

void ZKSprite::create_frames() { create_frames(shown.count, 1); }

// The count must be 0 before set_currentFrame runs, so that it takes its empty branch and clears
// the surface pointer, which belonged to the set just released.
void ZKSprite::drop_frames() {
  frames.set.reset();
  shown.count = 0;
  set_currentFrame(0);
}

void ZKSprite::create_frames(unsigned int columns, unsigned int rows) {
  columns = std::max(columns, 1u);
  rows = std::max(rows, 1u);
  const unsigned int kept = shown.frame;  // kept across a cut that succeeds
  drop_frames();  // until the cut succeeds
  // A frame narrower or lower than a pixel means the sheet is too small for
  // the grid; such a sprite has no frames rather than empty ones.
  if (!frames.sheet || frames.frame_width <= 0 || frames.frame_height <= 0) return;
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the test below.
  // A grid with more cells than the sheet has pixels is refused.
  const unsigned long long cells = static_cast<unsigned long long>(columns) * rows;
  if (cells > static_cast<unsigned long long>(frames.sheet->width()) *
                  static_cast<unsigned long long>(frames.sheet->height()))
    return;
  // Frames are in the display's current format: after a video mode change
  // they are cut from the sheet converted to it.
  if (!frames.sheet->in_display_format()) {
    // On failure the sprite has no frames but still holds its old sheet, so a later create_frames
    // with a grid can try again.
    std::shared_ptr<ZKSheet> source = ZKSheet::for_display(frames.sheet);
    if (!source) return;
    frames.sheet = std::move(source);
    // The key's colour as a pixel value of the new format.
    if (key.keyed)
      key.colour_key =
          SDL_MapRGB(SDL_GetVideoSurface()->format, key.rgb[0], key.rgb[1], key.rgb[2]);
  }
  frames.columns = columns;
  frames.rows = rows;
  shown.count = static_cast<unsigned int>(cells);
  // A cut into fewer frames must not leave a range beyond the table: an
  // animation stepping toward a last frame it can never show would stand
  // still, and a finite or self-removing one would never run out.
  const unsigned int last = shown.count - 1;
  // The end is limited first and the start is then limited to it, so the range stays ordered. With
  // 4 frames left, a range of 4..7 becomes 3..3.
  const auto fit = [last](unsigned int& from, unsigned int& to) {
    to = std::min(to, last);
    from = std::min(from, to);
  };
  fit(animation.first_frame, animation.last_frame);
  // The saved frame numbers need no fitting, because pop_animation_stack passes them through
  // set_currentFrame, which limits them.
  for (AnimationRecord& record : animation.stack) fit(record.first_frame, record.last_frame);
  set_currentFrame(kept);
}

zk::KeyState ZKSprite::key_state() const { return {key.keyed, key.colour_key}; }

SDL_Surface* ZKSprite::shown_surface() const {
  if (!shown.count) return nullptr;
  if (!frames.set) {
    frames.set = zk::FrameSet::of(
        frames.sheet, {frames.columns, frames.rows, frames.frame_width, frames.frame_height},
        key_state());
    // Any pointer kept from an earlier set must go, since the index now refers to a frame of the
    // new one.
    shown.surface = nullptr;
  }
  // A null result is not remembered, so a frame that could not be made is tried again at the next
  // call.
  if (!shown.surface && frames.set) shown.surface = frames.set->frame(shown.index);
  return shown.surface;
}

void ZKSprite::set_currentFrame(unsigned int n) {
  if (shown.count == 0) {
    shown.frame = 0;
    shown.index = 0;
    shown.surface = nullptr;
    return;
  }
  shown.frame = n >= shown.count ? shown.count - 1 : n;
  // Brings index back in step with frame, which animate raises on its own.
  shown.index = shown.frame;
  shown.surface = nullptr;  // found when first needed
}

void ZKSprite::set_world_position(int x, int y) {
  world_x = static_cast<float>(x);
  world_y = static_cast<float>(y);
}

int ZKSprite::get_x() const { return truncate_to_int(world_x); }
int ZKSprite::get_y() const { return truncate_to_int(world_y); }

void ZKSprite::map_world_to_screen(int dx, int dy) {
  motion.screen_x = world_x - static_cast<float>(dx);
  motion.screen_y = world_y - static_cast<float>(dy);
}

void ZKSprite::map_world_to_screen() {
  motion.screen_x = world_x;
  motion.screen_y = world_y;
}

bool ZKSprite::toggle_visibility() {
  visible = !visible;
  return visible;
}

void ZKSprite::set_transparent_colour(int red, int green, int blue) {
  SDL_Surface* display = SDL_GetVideoSurface();
  // Without a display there is no pixel format to map the colour to, so the old key stays.
  if (!display) return;
  key.rgb[0] = static_cast<Uint8>(red);
  key.rgb[1] = static_cast<Uint8>(green);
  key.rgb[2] = static_cast<Uint8>(blue);
  const Uint32 pixel = SDL_MapRGB(display->format, key.rgb[0], key.rgb[1], key.rgb[2]);
  // The keyed flag is tested as well because colour_key starts at 0, which can itself be the pixel
  // value asked for, as black is in many formats. Setting the same key again keeps the frames
  // already found.
  if (!key.keyed || pixel != key.colour_key) {
    // Frames with this key are found when next needed; nothing shared is
    // changed, and the sheet is never keyed.
    frames.set.reset();
    shown.surface = nullptr;
  }
  key.colour_key = pixel;
  key.keyed = true;
}

void ZKSprite::draw_onto(SDL_Surface* target) {
  SDL_Rect at;
  if (!target || !drawn_rect(&at)) return;
  SDL_Surface* surface = shown_surface();
  if (!surface) return;
  SDL_Rect source = {0, 0, at.w, at.h};
  // The blit clips to the target and writes the clipped rectangle back into its last argument,
  // which is why a local is passed.
  SDL_UpperBlit(surface, &source, target, &at);
}

void ZKSprite::draw() { draw_onto(SDL_GetVideoSurface()); }

void ZKSprite::set_velocities(float vx, float vy) {
  velocity_x = vx;
  velocity_y = vy;
}

void ZKSprite::move() {
  world_x += velocity_x;
  world_y += velocity_y;
  // The hook runs before the mapping, so a position it corrects is the one that reaches the
  // screen.
  movement_callback();
  map_world_to_screen();
}

void ZKSprite::set_auto_move(unsigned int ms) { timers.move.interval = ms; }

bool ZKSprite::Timer::is_due() {
  if (interval == 0) return false;
  const Uint32 now = SDL_GetTicks();
  // The unsigned difference stays right when the tick count wraps: last 4294967290 and now 10 give
  // 16 ms.
  if (static_cast<Uint32>(now - last) <= interval) return false;
  // Counts on from now and not from the moment the step fell due, so missed steps are not made up:
  // 350 ms at an interval of 100 gives one step.
  last = now;
  return true;
}

void ZKSprite::auto_move() {
  if (timers.move.is_due()) move();
}

void ZKSprite::set_accelerations(float ax, float ay) {
  motion.acceleration_x = ax;
  motion.acceleration_y = ay;
}

void ZKSprite::accelerate() {
  velocity_x += motion.acceleration_x;
  velocity_y += motion.acceleration_y;
  // Called after the change, so the hook sees the new velocity and can limit it.
  acceleration_callback();
}

void ZKSprite::set_auto_accelerate(unsigned int ms) { timers.accelerate.interval = ms; }

void ZKSprite::auto_accelerate() {
  if (timers.accelerate.is_due()) accelerate();
}

void ZKSprite::update_everything(int dx, int dy) {
  run_timers(dx, dy);
  draw();
}

void ZKSprite::update_everything() { update_everything(0, 0); }

// --- Drawing only what changed -----------------------------------------------

void ZKSprite::run_timers(int dx, int dy) {
  auto_move();
  auto_animate();
  auto_accelerate();
  // Comes last because move maps without an offset; this puts the offset back, and it also applies
  // a changed offset when no move was due.
  map_world_to_screen(dx, dy);
}

void ZKSprite::run_timers() { run_timers(0, 0); }

bool ZKSprite::drawn_rect(SDL_Rect* where) const {
  if (!visible || shown.count == 0) return false;
  // Filled as a local, so the caller's rectangle is untouched when the answer is false.
  SDL_Rect at;
  if (!to_rect_coordinate(motion.screen_x, &at.x) || !to_rect_coordinate(motion.screen_y, &at.y))
    return false;
  // Limited before the cast, since a width of 70000 would otherwise wrap to 4464.
  at.w = static_cast<Uint16>(std::min(frames.frame_width, 0xFFFF));
  at.h = static_cast<Uint16>(std::min(frames.frame_height, 0xFFFF));
  *where = at;
  return true;
}

// -----------------------------------------------------------------------------

// --- Animation -------------------------------------------------------------

void ZKSprite::set_animation_subset(unsigned int from_frame, unsigned int to_frame) {
  const unsigned int last = shown.count ? shown.count - 1 : 0;
  // The start is limited before the end is compared with it. With 10 frames, 12..3 becomes 9..9
  // and 5..2 becomes 5..5.
  if (from_frame > last) from_frame = last;
  if (to_frame < from_frame) to_frame = from_frame;
  if (to_frame > last) to_frame = last;
  animation.first_frame = from_frame;
  animation.last_frame = to_frame;
  set_currentFrame(from_frame);
}

void ZKSprite::set_auto_animate(unsigned int ms, unsigned int loops) {
  animation.loop_forever = loops == 0;
  timers.animate.interval = ms;
  animation.loops_left = loops;
  // Comes after the fields are set, because the push copies them. The record is that of the
  // animation now starting, with all its passes; when it ends, the pop drops this record and
  // restores the one below as it was when saved.
  push_animation_stack();
}

void ZKSprite::set_auto_animate(unsigned int ms) { set_auto_animate(ms, 0); }

void ZKSprite::animate() {
  ++shown.frame;  // raw: limited only at the end, after the hook
  if (animation.loop_forever) {
    if (shown.frame > animation.last_frame) set_currentFrame(animation.first_frame);
  } else if (shown.frame > animation.last_frame) {
    // Guards the unsigned counter, which would wrap if lowered from 0. With range 0..3 and 2
    // passes, the fourth step leaves 1 pass and shows frame 0 again, and the eighth leaves none.
    const bool had_passes = animation.loops_left > 0;
    if (had_passes) --animation.loops_left;
    if (animation.loops_left != 0) {
      set_currentFrame(animation.first_frame);
    } else if (!animation.auto_destruct) {
      // Return to the animation below; with none, stop on the last frame.
      const bool returns = had_passes && animation.stack_top >= 1;
      // The test for a record to return to is made before this, because the pop lowers stack_top.
      // With a single record the pop empties the stack and restores nothing, so the stop below
      // applies.
      if (had_passes) pop_animation_stack();
      if (!returns) {
        shown.frame = animation.last_frame;
        timers.animate.interval = 0;
      }
    } else {
      make_invisible();
      set_auto_accelerate(0);
      set_auto_move(0);
      // Must be cleared before the stack is rebuilt, because pushes do nothing while it is set.
      animation.auto_destruct = false;
      clear_animation_stack();
      // Interval 0 switches auto_animate off. The state is marked endless, so both this call's
      // push and the next one write record 0, and the depth ends at 1.
      set_auto_animate(0);
      push_animation_stack();
    }
  }
  animation_callback();
  // Limits the frame to the table and lets index follow it. Running after the hook, it also covers
  // a frame number the hook has set.
  set_currentFrame(shown.frame);
}

void ZKSprite::auto_animate() {
  if (timers.animate.is_due()) animate();
}

void ZKSprite::set_auto_destruct(unsigned int from_frame, unsigned int to_frame, unsigned int ms,
                                 unsigned int loops) {
  if (animation.auto_destruct) return;
  make_visible();
  if (loops == 0) loops = 1;
  clear_animation_stack();
  set_animation_subset(from_frame, to_frame);
  set_auto_animate(ms, loops);
  // Set last, since the push inside set_auto_animate would be ignored with the flag on.
  animation.auto_destruct = true;
}

void ZKSprite::set_auto_destruct(unsigned int from_frame, unsigned int to_frame, unsigned int ms) {
  set_auto_destruct(from_frame, to_frame, ms, 1);
}

// Only the index is reset: the running animation goes on, and the old records are overwritten by
// later pushes.
void ZKSprite::clear_animation_stack() { animation.stack_top = -1; }

void ZKSprite::push_animation_stack() {
  if (animation.auto_destruct) return;
  if (++animation.stack_top == 4) animation.stack_top = 3;
  // Decided after the overflow limit so that it overrides it. An endless animation does not run
  // out, so animate would not return to records below it.
  if (animation.loop_forever) animation.stack_top = 0;
  AnimationRecord& top = animation.stack[animation.stack_top];
  top.frame = get_currentFrame();
  top.first_frame = animation.first_frame;
  top.last_frame = animation.last_frame;
  top.loop_forever = animation.loop_forever;
  top.loops_left = animation.loops_left;
  top.interval = timers.animate.interval;
}

void ZKSprite::pop_animation_stack() {
  if (animation.auto_destruct || animation.stack_top < 0) return;
  // Dropping the only record leaves the running animation as it is, with the stack empty.
  if (--animation.stack_top < 0) return;
  const AnimationRecord& top = animation.stack[animation.stack_top];
  set_currentFrame(top.frame);
  animation.first_frame = top.first_frame;
  animation.last_frame = top.last_frame;
  animation.loop_forever = top.loop_forever;
  animation.loops_left = top.loops_left;
  // Only the interval is restored; the timer's last run stays, so the wait counts from the step
  // just taken.
  timers.animate.interval = top.interval;
}

// --- Collision tests -----------------------------------------------------

ZKSprite::Box ZKSprite::box() const {
  // Widened so that adding the frame size to a position near the int limit cannot overflow.
  const long long left = get_x(), top = get_y();
  return {left, top, left + frames.frame_width, top + frames.frame_height};
}

ZKSprite::Box ZKSprite::reduced_box() const {
  Box b = box();
  return {b.left + frames.margin_x, b.top + frames.margin_y, b.right - frames.margin_x,
          b.bottom - frames.margin_y};
}

bool ZKSprite::meet(const Box& a, const Box& b) {
  // The comparisons are strict, so a box ending at 10 meets one starting at 10 although they share
  // no pixel.
  return !(a.bottom < b.top || b.bottom < a.top || a.right < b.left || b.right < a.left);
}

bool ZKSprite::boxes_meet(const ZKSprite* other, Box* overlap) const {
  if (!other || !visible || !other->visible || !is_loaded() || !other->is_loaded()) return false;
  // The boxes are compared before any surface is asked for, so sprites far apart do not cause
  // frames to be cut.
  const Box a = box(), b = other->box();
  if (!meet(a, b)) return false;
  // A shown frame that could not be made (memory ran out) is no frame: the
  // box tests answer as for a sprite without frames.
  if (!shown_surface() || !other->shown_surface()) return false;
  // Boxes that only touch give an empty overlap: 0..10 and 10..20 give 10..10, which leaves the
  // pixel tests no position to compare.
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

const Uint8* ZKSprite::shown_mask() const {
  // shown_surface has to come first: a non-null answer means that the frame set exists and can be
  // dereferenced.
  return shown_surface() ? frames.set->mask(shown.index) : nullptr;
}

bool ZKSprite::masks_meet(const ZKSprite* other, const Box& region) const {
  const Uint8* a = shown_mask();
  const Uint8* b = other->shown_mask();
  if (!a || !b) return false;
  // The region is turned into offsets within each frame. With sprites at x 100 and 110, a region
  // starting at 110 begins at column 10 of the first mask and column 0 of the second.
  const Box ab = box(), bb = other->box();
  return zk::masks_meet({a, frames.frame_width, region.left - ab.left, region.top - ab.top},
                        {b, other->frames.frame_width, region.left - bb.left, region.top - bb.top},
                        region.right - region.left, region.bottom - region.top);
}

bool ZKSprite::pp_collision(const ZKSprite* other) const {
  Box o;
  // The overlap is filled only when the boxes meet, so the order of the two tests matters.
  return boxes_meet(other, &o) && masks_meet(other, o);
}

Uint32 ZKSprite::read_pixel(unsigned int px, unsigned int py) const {
  SDL_Surface* s = shown_surface();
  if (!s || px >= static_cast<unsigned int>(frames.frame_width) ||
      py >= static_cast<unsigned int>(frames.frame_height))
    return key.colour_key;
  // Locking comes before pixels is read, because SDL restores the plain pixels of a run-length
  // encoded surface only then.
  SDL_LockSurface(s);
  Uint32 value = key.colour_key;
  // Rows are stepped by pitch, as they may be padded. At 3 bytes per pixel and a pitch of 32,
  // pixel (5, 2) starts at byte 64 + 15 = 79.
  if (s->pixels)
    value = zk::load_pixel(static_cast<const Uint8*>(s->pixels) +
                               static_cast<size_t>(py) * s->pitch +
                               static_cast<size_t>(px) * s->format->BytesPerPixel,
                           s->format->BytesPerPixel);
  SDL_UnlockSurface(s);
  return value;
}

Uint32 ZKSprite::get_pixel_32(unsigned int px, unsigned int py) const {
  const SDL_Surface* s = shown_surface();
  if (!s || s->format->BytesPerPixel != 4) return key.colour_key;
  return read_pixel(px, py);
}

bool ZKSprite::pp_slow_collision(const ZKSprite* other) const {
  Box o;
  if (!boxes_meet(other, &o)) return false;
  const Box ab = box(), bb = other->box();
  for (long long y = o.top; y < o.bottom; ++y) {
    for (long long x = o.left; x < o.right; ++x) {
      // The loops stay inside both boxes, so these differences are never negative and the casts
      // keep their value.
      if (read_pixel(static_cast<unsigned int>(x - ab.left),
                     static_cast<unsigned int>(y - ab.top)) != key.colour_key &&
          other->read_pixel(static_cast<unsigned int>(x - bb.left),
                            static_cast<unsigned int>(y - bb.top)) != other->key.colour_key)
        return true;
    }
  }
  return false;
}

bool ZKSprite::is_on_screen(unsigned int dx, unsigned int dy) {
  // Done before any test, so the screen position is updated even when the answer is false.
  map_world_to_screen(static_cast<int>(dx), static_cast<int>(dy));
  const SDL_Surface* display = SDL_GetVideoSurface();
  if (!visible || !display) return false;
  // NaN fails these comparisons and counts as off screen. On a display 640 wide, x 0 is on it,
  // while -0.5 and 640 are not.
  return motion.screen_x >= 0.0f && motion.screen_x < static_cast<float>(display->w) &&
         motion.screen_y >= 0.0f && motion.screen_y < static_cast<float>(display->h);
}

bool ZKSprite::is_on_screen() { return is_on_screen(0, 0); }
