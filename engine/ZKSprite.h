// ZKSprite: a drawable object cut from one BMP sheet into equal frames, with a
// floating-point world position, millisecond timers for moving, accelerating
// and animating, a small nesting animation stack, and collision tests.
//
// Units: positions, sizes, velocities and accelerations are pixels (a velocity
// is pixels per move, an acceleration pixels per move per acceleration step);
// intervals and ticks are milliseconds of SDL_GetTicks. A timer with interval
// n is due when strictly more than n ms have passed since its last run.
//
// A sprite reads the display surface (SDL_GetVideoSurface) for its pixel
// format and as its default target, so create it after the video mode is set.
//
// Sprites of one ZKSheet handle share its image and, for the same grid,
// display format and key, its frames (docs/engine.md, Sprites of one sheet).
//
// Not thread-safe: sprites, and what they share, are used from one thread.
#pragma once
#include <SDL.h>

#include <memory>
#include <utility>

#include "ZKSheet.h"
#include "ZKSurface.h"

namespace zk {
class FrameSet;
struct KeyState;
struct SpriteAccess;
}  // namespace zk

class ZKSprite {
 public:
  // The file's sheet with `columns` frames side by side (0 counts as 1); a
  // sheet that cannot be loaded or cut leaves a sprite with no frames.
  ZKSprite(const char* image_file, unsigned int columns);
  // A sheet cut into a grid of `columns` x `rows` frames, numbered row by row.
  ZKSprite(const char* image_file, unsigned int columns, unsigned int rows);
  // The same grid cut from a loaded sheet, shared with every sprite of it; a
  // null handle gives a sprite with no frames.
  ZKSprite(std::shared_ptr<ZKSheet> sheet, unsigned int columns, unsigned int rows);
  // Moving leaves the source without frames: it draws and collides as
  // nothing, and frees nothing. Sprites are never copied.
  ZKSprite(ZKSprite&&) noexcept = default;
  ZKSprite& operator=(ZKSprite&&) noexcept = default;
  ZKSprite(const ZKSprite&) = delete;
  ZKSprite& operator=(const ZKSprite&) = delete;

  // True when the sheet loaded and was cut into at least one frame.
  bool is_loaded() const { return shown.count > 0; }

  // Resets motion, timers, animation flags, position and visibility; the
  // colour key and the frames are kept.
  void initialize_sprite();
  // Cuts the sheet into frame surfaces in the display format (sharing them
  // with sprites of the same sheet, grid and key); once a colour key has
  // been set, every new frame gets it.
  void create_frames(unsigned int columns, unsigned int rows);
  void create_frames();  // create_frames(get_frame_count(), 1)

  // Shows frame n, limited to the last frame.
  void set_currentFrame(unsigned int n);
  unsigned int get_currentFrame() const { return shown.frame; }
  unsigned int get_frame_count() const { return shown.count; }
  // Frame size in pixels.
  int get_width() const { return frames.frame_width; }
  int get_height() const { return frames.frame_height; }

  void set_world_position(int x, int y);
  // World position truncated toward zero; NaN gives 0, values beyond the int
  // range give the nearest int.
  int get_x() const;
  int get_y() const;
  // Screen position = world position - (dx, dy), in pixels.
  void map_world_to_screen(int dx, int dy);
  void map_world_to_screen();
  float get_screen_x() const { return motion.screen_x; }
  float get_screen_y() const { return motion.screen_y; }

  void make_visible() { visible = true; }
  void make_invisible() { visible = false; }
  void hide() { visible = false; }
  void set_visibility(bool v) { visible = v; }
  // Inverts the visibility and returns the new value.
  bool toggle_visibility();
  bool is_visible() const { return visible; }

  // Sets the transparent colour (each channel taken modulo 256) of every
  // frame, with run-length acceleration (and of every frame of later cuts).
  void set_transparent_colour(int red, int green, int blue);
  // The transparent colour as a pixel value of the display format (0 until set).
  Uint32 get_colour_key() const { return key.colour_key; }

  // Draws the current frame with its top-left corner at the screen position;
  // a negative coordinate is drawn at 0, and a position that is NaN or does
  // not fit the 16-bit rectangle coordinate is not drawn. Only when visible.
  void draw_onto(SDL_Surface* target);
  void draw();  // onto the display surface

  void set_velocities(float vx, float vy);
  float get_x_velocity() const { return velocity_x; }
  float get_y_velocity() const { return velocity_y; }
  // One step by the velocity, then movement_callback, then screen mapping.
  void move();
  // Moves once when more than `ms` have passed since the last move; 0 = off.
  // Neither restarts the timer nor touches the velocity.
  void set_auto_move(unsigned int ms);
  void auto_move();

  void set_accelerations(float ax, float ay);
  float get_x_acceleration() const { return motion.acceleration_x; }
  float get_y_acceleration() const { return motion.acceleration_y; }
  // One velocity change by the acceleration, then acceleration_callback.
  void accelerate();
  void set_auto_accelerate(unsigned int ms);  // 0 = off
  void auto_accelerate();

  // One frame's worth of work: due move, due animation step, due
  // acceleration, screen mapping with offset (dx, dy) pixels, drawing.
  void update_everything(int dx, int dy);
  void update_everything();

  // --- Drawing only what changed -------------------------------------------
  // For an owner that redraws only the places that changed.
  // update_everything without its drawing: due move, due animation step,
  // due acceleration, screen mapping with offset (dx, dy) pixels.
  // update_everything is this followed by draw().
  void run_timers(int dx, int dy);
  void run_timers();
  // Where draw_onto puts the current frame, in target pixels before the
  // target clips it: the top-left corner (a negative coordinate at 0) and the
  // frame size. False when draw_onto draws nothing: invisible, no frames, or
  // a screen position that is NaN or does not fit the 16-bit coordinate.
  bool drawn_rect(SDL_Rect* where) const;
  // ---------------------------------------------------------------------------

  // --- Animation ---------------------------------------------------------
  // Sets the frame range (clamped to the frames there are; an inverted range
  // collapses to its first frame) and shows its first frame. The stack is
  // not touched.
  void set_animation_subset(unsigned int from_frame, unsigned int to_frame);
  // Starts an animation over the current range, a step whenever more than
  // `ms` have passed: endless when `loops` is 0 (it replaces the stack), else
  // `loops` passes pushed over the running animation, which resumes after.
  void set_auto_animate(unsigned int ms, unsigned int loops);
  void set_auto_animate(unsigned int ms);  // endless
  // One animation step. A finite animation with no record below to return to,
  // and a non-looping one with no passes left (the idle state), stop on the
  // range's last frame with interval 0.
  void animate();
  void auto_animate();
  // Plays frames from_frame..to_frame `loops` times (0 counts as 1), then
  // hides the sprite and stops its moving, accelerating and animating.
  // Ignored while one is running; while it runs, pushes and pops do nothing.
  void set_auto_destruct(unsigned int from_frame, unsigned int to_frame, unsigned int ms,
                         unsigned int loops);
  void set_auto_destruct(unsigned int from_frame, unsigned int to_frame, unsigned int ms);
  void clear_animation_stack();
  // Saves the current animation state as the new top record (at most 4: a
  // push onto a full stack overwrites the top; a looping state becomes the
  // only record).
  void push_animation_stack();
  // Drops the top record and restores the one below, if any.
  void pop_animation_stack();
  // Number of saved animation records, 0 to 4.
  unsigned int get_animation_depth() const {
    return static_cast<unsigned int>(animation.stack_top + 1);
  }
  bool is_auto_destructing() const { return animation.auto_destruct; }
  unsigned int get_move_interval() const { return timers.move.interval; }
  unsigned int get_animate_interval() const { return timers.animate.interval; }
  unsigned int get_accelerate_interval() const { return timers.accelerate.interval; }

  // --- Collision tests ---------------------------------------------------
  // Boxes come from the truncated world position (get_x, get_y) and the frame
  // size, so each answer is the same either way round; an invisible sprite, or
  // one without frames or whose shown frame could not be made, meets nothing.
  // The boxes overlap or touch:
  bool bb_collision(const ZKSprite* other) const;
  // The boxes shrunk on each side by a tenth of the size (rounded down)
  // overlap or touch.
  bool bb_80_collision(const ZKSprite* other) const;
  // Some position is opaque in both current frames, each pixel compared with
  // its own sprite's key at its frame's own width. Reads the frames' masks
  // (made when the frames are cut), 56 positions of a row at a time; locks
  // nothing.
  bool pp_collision(const ZKSprite* other) const;
  // The same question, one locked read per pixel. Unlike get_pixel_32 it
  // reads every pixel width, so it answers as pp_collision does.
  bool pp_slow_collision(const ZKSprite* other) const;
  // The pixel value of the current frame at (px, py) pixels from its top-left
  // corner, for frames of 4 bytes per pixel; any other width, a position
  // outside the frame, or no frame, gives the colour key (transparent).
  Uint32 get_pixel_32(unsigned int px, unsigned int py) const;
  // Visible, and after mapping with offset (dx, dy) the top-left corner lies
  // on the display. Updates the screen position.
  bool is_on_screen(unsigned int dx, unsigned int dy);
  bool is_on_screen();

  // Hooks for derived classes, called after each move, animation step and
  // acceleration. During animation_callback the shown frame may be one past
  // the range (not yet limited) and the current surface the previous frame's.
  virtual void movement_callback() {}
  virtual void animation_callback() {}
  virtual void acceleration_callback() {}
  virtual ~ZKSprite();

 private:
  // Tests look at what a sprite holds through this (tests/support/SpriteAccess.h).
  friend struct zk::SpriteAccess;

  // The state comes in parts, one per concern, each a plain struct that
  // moves as its members do: moving a sprite is moving its parts.

  // What the frames are cut from and how: the sheet, in the display format of
  // the cut, and the grid of columns x rows cells of frame_width x
  // frame_height pixels. `set` holds the frames of that grid with the key,
  // shared with sprites of the sheet in that state; null until first drawn or
  // tested (so a key set right after construction finds its frames at once),
  // and again after a key change.
  struct Frames {
    int frame_height = 0;  // pixels
    int frame_width = 0;   // pixels
    std::shared_ptr<ZKSheet> sheet;
    mutable std::shared_ptr<zk::FrameSet> set;
    unsigned int columns = 1, rows = 1;
    int margin_y = 0;  // frame_height / 10, inset of the reduced box
    int margin_x = 0;  // frame_width / 10
  };
  // How many frames there are and which one is shown. `surface` is frame
  // `index` of the frame set (not owned: the set holds it), found when first
  // needed, so null until then and without frames; animate() lets `frame` run
  // ahead of `index` during its hook.
  struct Shown {
    unsigned int count = 0;  // frames cut: columns x rows, 0 without frames
    unsigned int frame = 0;  // the frame shown
    unsigned int index = 0;  // the frame `surface` is
    SDL_Surface* surface = nullptr;
  };
  // Shown, handed on whole by a move, which leaves the source with no frames
  // and nothing shown: a moved-from sprite never reaches a surface of the
  // frames it gave away.
  struct ShownFrame : Shown {
    ShownFrame() = default;
    ShownFrame(ShownFrame&& o) noexcept : Shown(std::exchange<Shown>(o, {})) {}
    ShownFrame& operator=(ShownFrame&& o) noexcept {
      if (this != &o) Shown::operator=(std::exchange<Shown>(o, {}));
      return *this;
    }
  };
  // The transparent colour.
  struct Key {
    Uint32 colour_key = 0;     // a pixel value of the display format
    bool keyed = false;        // set_transparent_colour has set colour_key
    Uint8 rgb[3] = {0, 0, 0};  // its colour, mapped anew after a video mode change
  };
  // A millisecond timer, due when more than `interval` ms have passed since
  // `last` (unsigned 32-bit difference).
  struct Timer {
    Uint32 last = 0;            // tick count of the last run, ms
    unsigned int interval = 0;  // ms, 0 = off
    // Due now: restarts the timer at now and answers true.
    bool is_due();
  };
  struct Timers {
    Timer move, animate, accelerate;
  };
  struct AnimationRecord {
    unsigned int frame = 0;
    unsigned int first_frame = 0;
    unsigned int last_frame = 0;
    bool loop_forever = false;
    unsigned int loops_left = 0;
    unsigned int interval = 0;  // ms
  };
  // The running animation (its step interval is timers.animate) and the
  // saved ones below it.
  struct Animation {
    unsigned int first_frame = 0;
    unsigned int last_frame = 0;
    bool loop_forever = false;
    unsigned int loops_left = 0;
    bool auto_destruct = false;  // a self-removing animation is running
    int stack_top = -1;          // index of the top record, -1 when empty
    AnimationRecord stack[4];
  };
  // What the public position and velocity leave out, in pixels.
  struct Motion {
    float acceleration_x = 0, acceleration_y = 0;  // pixels per move, per acceleration
    float screen_x = 0, screen_y = 0;              // on the target after mapping
  };
  // A box in whole pixels: left/top inclusive, right/bottom one past.
  struct Box {
    long long left, top, right, bottom;
  };

  void construct(std::shared_ptr<ZKSheet> from, unsigned int columns, unsigned int rows);
  // No frames: frame 0 shown, nothing drawn, nothing collides.
  void drop_frames();
  // The current frame's surface, its frames found and the frame cut now if
  // that was not done yet; null without frames.
  SDL_Surface* shown_surface() const;
  zk::KeyState key_state() const;
  Box box() const;
  Box reduced_box() const;
  // Both visible and loaded, and the boxes overlap or touch; `overlap` gets
  // the intersection (possibly empty).
  bool boxes_meet(const ZKSprite* other, Box* overlap) const;
  // Equal edges are not separated: boxes that only touch meet.
  static bool meet(const Box& a, const Box& b);
  // Pixel value at (px, py) of the current frame at any width, locked for the
  // read; the colour key outside the frame.
  Uint32 read_pixel(unsigned int px, unsigned int py) const;
  // The current frame's mask (zk::FrameSet::mask), its frame cut now if that
  // was not done yet; null without frames.
  const Uint8* shown_mask() const;
  // Some position of `region` (world pixels, inside both boxes) is opaque in
  // both current frames' masks: pp_collision over the boxes' overlap.
  bool masks_meet(const ZKSprite* other, const Box& region) const;

  bool visible = true;
  Frames frames;
  mutable ShownFrame shown;
  Key key;
  Animation animation;
  Timers timers;

 public:
  // Read and written directly by the game (pixels, pixels per move).
  float world_x = 0, world_y = 0;
  float velocity_x = 0, velocity_y = 0;

 private:
  Motion motion;
};
