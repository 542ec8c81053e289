// The desktop pad layer on SDL's joystick calls, each wrapped at link time
// in this program and answered by stand-in joysticks: which joysticks are
// opened and counted, how a pad's buttons, axes and hat are read whatever
// its shape, which pad a drained event is credited to, and SDL started
// again. SDL_Linked_Version is wrapped too, so both runtimes' layouts are
// checked on either.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Pad.h"
#include "PadButtons.h"
#include "PadDesktop.h"
#include "PadUnplugWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace {

namespace d = pad::desktop;

struct FakeJoystick {
  bool opens = true;
  // With a pty's master made beforehand, opening it opens one character
  // device as classic SDL does (the pty's slave, kept open); closing the
  // master then hangs it up, as unplugging.
  int master = -1, slave = -1;
  int buttons = 15, axes = 6, hats = 1;
  Uint64 pressed = 0;  // bit n: button n
  std::array<Sint16, 8> axis{};
  Uint8 hat = SDL_HAT_CENTERED;
};

struct FakeDriver {
  std::vector<FakeJoystick> joysticks;
  std::vector<int> opened;  // device index of every SDL_JoystickOpen call
  std::vector<std::string> bad_reads;
  const SDL_version* version = nullptr;  // null: the real runtime's
};
FakeDriver driver;

FakeJoystick* fake(SDL_Joystick* joystick) {
  for (FakeJoystick& j : driver.joysticks)
    if (reinterpret_cast<SDL_Joystick*>(&j) == joystick) return &j;
  driver.bad_reads.push_back("a handle SDL_JoystickOpen never gave");
  return nullptr;
}

}  // namespace

extern "C" {
const SDL_version* __real_SDL_Linked_Version();
const SDL_version* __wrap_SDL_Linked_Version() {
  return driver.version ? driver.version : __real_SDL_Linked_Version();
}
int __wrap_SDL_NumJoysticks() { return static_cast<int>(driver.joysticks.size()); }
SDL_Joystick* __wrap_SDL_JoystickOpen(int index) {
  driver.opened.push_back(index);
  if (index < 0 || index >= static_cast<int>(driver.joysticks.size())) return nullptr;
  FakeJoystick& j = driver.joysticks[static_cast<size_t>(index)];
  // No device when no descriptor is left: the pad opens all the same.
  if (j.opens && j.master >= 0 && j.slave < 0) j.slave = open(ptsname(j.master), O_RDWR | O_NOCTTY);
  return j.opens ? reinterpret_cast<SDL_Joystick*>(&j) : nullptr;
}
// Every poll() the code under test makes, forwarded: how many descriptors,
// and how long it lets poll wait.
struct PollCall {
  nfds_t count;
  int timeout_ms;
};
std::vector<PollCall> poll_calls;
int __real_poll(struct pollfd* fds, nfds_t count, int timeout_ms);
int __wrap_poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  poll_calls.push_back({count, timeout_ms});
  return __real_poll(fds, count, timeout_ms);
}
int __wrap_SDL_JoystickNumButtons(SDL_Joystick* j) { return fake(j) ? fake(j)->buttons : 0; }
int __wrap_SDL_JoystickNumAxes(SDL_Joystick* j) { return fake(j) ? fake(j)->axes : 0; }
int __wrap_SDL_JoystickNumHats(SDL_Joystick* j) { return fake(j) ? fake(j)->hats : 0; }
// Reads past what a joystick has are noted and answered with what would
// show: the button down, the axis at its end, the hat up.
Uint8 __wrap_SDL_JoystickGetButton(SDL_Joystick* j, int button) {
  FakeJoystick* f = fake(j);
  if (!f || button < 0 || button >= f->buttons) {
    driver.bad_reads.push_back("button " + std::to_string(button));
    return 1;
  }
  return button < 64 && (f->pressed >> button & 1u);
}
Sint16 __wrap_SDL_JoystickGetAxis(SDL_Joystick* j, int axis) {
  FakeJoystick* f = fake(j);
  if (!f || axis < 0 || axis >= f->axes || axis >= 8) {
    driver.bad_reads.push_back("axis " + std::to_string(axis));
    return 32767;
  }
  return f->axis[static_cast<size_t>(axis)];
}
Uint8 __wrap_SDL_JoystickGetHat(SDL_Joystick* j, int hat) {
  FakeJoystick* f = fake(j);
  if (!f || hat < 0 || hat >= f->hats) {
    driver.bad_reads.push_back("hat " + std::to_string(hat));
    return SDL_HAT_UP;
  }
  return f->hat;
}
}

namespace {

const SDL_version kClassic = {1, 2, 15};
const SDL_version kCompat = {1, 2, 68};

// "down 4", "up 15", or the type of any other event.
std::string describe(const SDL_Event& e) {
  if (e.type == SDL_JOYBUTTONDOWN) return "down " + std::to_string(e.jbutton.button);
  if (e.type == SDL_JOYBUTTONUP) return "up " + std::to_string(e.jbutton.button);
  return "type " + std::to_string(e.type);
}

using Events = std::vector<std::string>;

Events poll_all() {
  Events out;
  SDL_Event e;
  for (int i = 0; i < 40 && pad::poll_event(&e); ++i) out.push_back(describe(e));
  return out;
}

FakeJoystick controller() { return FakeJoystick{}; }
FakeJoystick broken() {
  FakeJoystick j;
  j.opens = false;
  return j;
}
FakeJoystick with_buttons(FakeJoystick j, std::initializer_list<Uint8> down) {
  for (Uint8 b : down) j.pressed |= Uint64{1} << b;
  return j;
}

// A display for the queue; the stand-in joysticks are set before pad::open.
class PadsOnSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = FakeDriver();
    ASSERT_TRUE(display_.screen());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  }
  void TearDown() override {
    EXPECT_EQ(driver.bad_reads, std::vector<std::string>{});
    driver = FakeDriver();
  }
  // Opens the pads as `runtime` with its game-controller mode on.
  void open(const std::vector<FakeJoystick>& joysticks, const SDL_version& runtime) {
    driver.joysticks = joysticks;
    driver.version = &runtime;
    setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", "1", 1);
    pad::open();
    unsetenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
  }
  FakeJoystick& joystick(size_t index) { return driver.joysticks[index]; }
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

  Display display_{32};
};

// At most two joysticks are opened; one SDL lists but cannot open is not
// counted, so the pads are those that open, in SDL's order, and a single
// working pad is shared by both bats.
TEST_F(PadsOnSdl, OpensAtMostTwoWorkingPads) {
  const FakeJoystick c = controller(), x = broken();
  const struct {
    const char* name;
    std::vector<FakeJoystick> joysticks;
    std::vector<int> opened;  // SDL_JoystickOpen calls
    size_t pressing;          // the joystick whose Y and D-pad up are held
    Events handed;
  } cases[] = {
      {"none", {}, {}, 0, {}},
      {"one", {c}, {0}, 0, {"down 0", "down 14"}},
      {"one that does not open", {x}, {0}, 0, {}},
      {"a broken one before a working one", {x, c}, {0, 1}, 1, {"down 0", "down 14"}},
      {"three broken before a working one", {x, x, x, c}, {0, 1, 2, 3}, 3, {"down 0", "down 14"}},
      {"two: the first plays the left bat", {c, c}, {0, 1}, 0, {"down 0"}},
      {"two: the second plays the right bat", {c, c}, {0, 1}, 1, {"down 14"}},
      {"a broken one between two", {c, x, c}, {0, 1, 2}, 2, {"down 14"}},
      {"four: the third is not opened", {c, c, c, c}, {0, 1}, 2, {}},
      {"four: the fourth is not opened", {c, c, c, c}, {0, 1}, 3, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    driver.opened.clear();
    open(k.joysticks, kCompat);
    EXPECT_EQ(driver.opened, k.opened);
    if (k.pressing < driver.joysticks.size())
      joystick(k.pressing).pressed = Uint32{1} << d::kButtonY | Uint32{1} << d::kButtonDpadUp;
    // A shared pad's Y is the right bat's up; on two pads Y means nothing
    // and the D-pad is that pad's bat.
    EXPECT_EQ(poll_all(), k.handed);
  }
}

// Whatever a pad's shape, only what it has is read: more than four axes
// (the fifth and sixth never move a bat), fewer, no hat, more than 32
// buttons, none at all.
TEST_F(PadsOnSdl, ReadsOnlyWhatAPadHas) {
  const struct {
    const char* name;
    int buttons, axes, hats;
    Uint32 pressed;
    std::array<Sint16, 8> axis;
    Uint8 hat;
    const SDL_version* runtime;
    Events handed;
  } cases[] = {
      {"six axes, the extra ones at their ends", 15, 6, 1, 0, {0, 0, 0, 0, 32767, -32768}, SDL_HAT_CENTERED,
       &kCompat, {}},
      {"six axes, left stick down", 15, 6, 1, 0, {0, 30000, 0, 0, -32768, 32767}, SDL_HAT_CENTERED, &kCompat,
       {"down 4"}},
      {"six axes, right stick up", 15, 6, 1, 0, {0, 0, 0, -30000, 32767, 32767}, SDL_HAT_CENTERED, &kCompat,
       {"down 14"}},
      {"two axes: the right stick is not read", 15, 2, 1, 0, {}, SDL_HAT_CENTERED, &kCompat, {}},
      {"one axis: not even the left stick", 4, 1, 0, 0, {}, SDL_HAT_CENTERED, &kClassic, {}},
      {"no hat", 12, 2, 0, 0, {}, SDL_HAT_CENTERED, &kClassic, {}},
      {"no hat, stick up", 12, 2, 0, 0, {0, -30000}, SDL_HAT_CENTERED, &kClassic, {"down 0"}},
      {"a hat, down", 12, 2, 1, 0, {}, SDL_HAT_DOWN, &kClassic, {"down 4"}},
      {"two hats: hat 0 alone is read", 12, 2, 2, 0, {}, SDL_HAT_CENTERED, &kClassic, {}},
      {"40 buttons: Start and the D-pad read", 40, 4, 1, Uint32{1} << d::kButtonStart, {}, SDL_HAT_CENTERED,
       &kCompat, {"down 8"}},
      {"no buttons, no axes, no hat", 0, 0, 0, 0, {}, SDL_HAT_CENTERED, &kCompat, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    FakeJoystick j;
    j.buttons = k.buttons;
    j.axes = k.axes;
    j.hats = k.hats;
    j.pressed = k.pressed;
    j.axis = k.axis;
    j.hat = k.hat;
    open({j}, *k.runtime);
    EXPECT_EQ(poll_all(), k.handed);
    EXPECT_EQ(driver.bad_reads, std::vector<std::string>{});
    driver.bad_reads.clear();
  }
}

// The layout follows the runtime: game-controller numbers on sdl12-compat
// in its controller mode, the pad's own numbers on classic SDL.
TEST_F(PadsOnSdl, TheRuntimeChoosesTheLayout) {
  for (const SDL_version* runtime : {&kClassic, &kCompat}) {
    SCOPED_TRACE(runtime->patch);
    open({with_buttons(controller(), {d::kButtonStart})}, *runtime);
    EXPECT_EQ(poll_all(), runtime == &kCompat ? Events{"down 8"} : Events{});
  }
}

// A press over before the pads are read is credited to the pad whose
// joystick sent it: SDL's number in the event, not the pad's place.
TEST_F(PadsOnSdl, ATapIsCreditedToThePadThatMadeIt) {
  const struct {
    const char* name;
    Uint8 which;
    bool hat;  // hat 0 up and centred, or the D-pad's button pressed and let go
    Events handed;
  } cases[] = {
      {"joystick 0's button: pad 0", 0, false, {"down 0", "up 0"}},
      {"joystick 2's button: pad 1", 2, false, {"down 14", "up 14"}},
      {"joystick 0's hat: pad 0", 0, true, {"down 0", "up 0"}},
      {"joystick 2's hat: pad 1", 2, true, {"down 14", "up 14"}},
      {"joystick 1 did not open", 1, false, {}},
      {"joystick 3 is not open", 3, true, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    open({controller(), broken(), controller(), controller()}, kCompat);
    if (k.hat) {
      SDL_Event e{};
      e.type = e.jhat.type = SDL_JOYHATMOTION;
      e.jhat.which = k.which;
      e.jhat.value = SDL_HAT_UP;
      push(e);
      e.jhat.value = SDL_HAT_CENTERED;
      push(e);
    } else {
      SDL_Event e = test_events::joy_button(SDL_JOYBUTTONDOWN, d::kButtonDpadUp);
      e.jbutton.which = k.which;
      push(e);
      e = test_events::joy_button(SDL_JOYBUTTONUP, d::kButtonDpadUp);
      e.jbutton.which = k.which;
      push(e);
    }
    EXPECT_EQ(poll_all(), k.handed);
  }
}

// SDL shut down closes the pads, and the layer forgets them; started again,
// pad::open opens what SDL lists then.
TEST_F(PadsOnSdl, OpensAfreshAfterSdlIsStartedAgain) {
  open({with_buttons(controller(), {d::kButtonDpadDown})}, kCompat);
  EXPECT_EQ(poll_all(), Events{"down 4"});
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  EXPECT_EQ(poll_all(), Events{"up 4"}) << "SDL's joysticks are down: what they held is let go";
  EXPECT_EQ(poll_all(), Events{});
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  driver.opened.clear();
  open({controller(), with_buttons(controller(), {d::kButtonDpadDown})}, kCompat);
  EXPECT_EQ(driver.opened, (std::vector<int>{0, 1}));
  EXPECT_EQ(poll_all(), Events{"down 15"}) << "two pads now: the second is the right bat";
  // The whole of SDL, with the video.
  SDL_Quit();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0);
  ASSERT_TRUE(SDL_SetVideoMode(320, 240, 32, 0));
  open({with_buttons(controller(), {d::kButtonY})}, kCompat);
  EXPECT_EQ(poll_all(), Events{"down 14"});
}

// Every button of a pad is read from its state, from button 0 up to the
// last of the 32 a set of handheld buttons can name; buttons 32 and up are
// never read as any other. Each held alone on a pad of 40 buttons (and, for
// two pads, on the first), with its press still queued or not, holds what
// the layout gives it for as long as it is held, and is let go with the pad.
TEST_F(PadsOnSdl, EachButtonIsReadFromThePadsStateWhileItIsHeld) {
  for (const SDL_version* runtime : {&kCompat, &kClassic}) {
    for (const size_t pads : {size_t{1}, size_t{2}}) {
      for (const bool queued : {false, true}) {
        for (Uint8 b = 0; b < 40; ++b) {
          SCOPED_TRACE(std::string(runtime == &kCompat ? "controller layout, " : "raw layout, ") +
                       std::to_string(pads) + " pads, button " + std::to_string(b) +
                       (queued ? ", its press queued" : ""));
          FakeJoystick j;
          j.buttons = 40;
          open(std::vector<FakeJoystick>(pads, j), *runtime);
          // What the handheld button it stands for is: -1 for none.
          int handheld = -1;
          if (runtime == &kCompat) {
            if (b == d::kButtonA && pads == 1) handheld = pad::kY;
            if (b == d::kButtonY && pads == 1) handheld = pad::kX;
            if (b == d::kButtonStart) handheld = pad::kStart;
            if (b == d::kButtonDpadUp) handheld = pad::kStickUp;
            if (b == d::kButtonDpadDown) handheld = pad::kStickDown;
          }
          const Events pressed = handheld < 0 ? Events{} : Events{"down " + std::to_string(handheld)};
          const Events released = handheld < 0 ? Events{} : Events{"up " + std::to_string(handheld)};
          joystick(0).pressed = Uint64{1} << b;
          if (queued) push(test_events::joy_button(SDL_JOYBUTTONDOWN, b));
          EXPECT_EQ(poll_all(), pressed);
          for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(poll_all(), Events{}) << "still held";
          joystick(0).pressed = 0;
          if (queued) push(test_events::joy_button(SDL_JOYBUTTONUP, b));
          EXPECT_EQ(poll_all(), released);
        }
      }
    }
  }
}

// Pads whose opening opens a device, as on classic SDL; their descriptors
// are closed after each test.
class PadWatchOnSdl : public PadsOnSdl {
 protected:
  void TearDown() override {
    d::set_descriptor_folder(nullptr);
    for (FakeJoystick& j : driver.joysticks) {
      if (j.master >= 0) close(j.master);
      if (j.slave >= 0) close(j.slave);
    }
    PadsOnSdl::TearDown();
  }
  static FakeJoystick with_device(FakeJoystick j) {
    j.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (j.master < 0 || grantpt(j.master) != 0 || unlockpt(j.master) != 0)
      ADD_FAILURE() << "no pty for a stand-in device";
    return j;
  }
  static void unplug(FakeJoystick& j) {
    close(j.master);
    j.master = -1;
  }
};

// A pad whose device hangs up is let go, although its state still shows
// what it held (as classic SDL reports an unplugged pad); input waiting on
// the device, never read, is no unplugging. On either layout.
TEST_F(PadWatchOnSdl, APadWhoseDeviceHangsUpIsLetGo) {
  for (const SDL_version* runtime : {&kCompat, &kClassic}) {
    SCOPED_TRACE(runtime == &kCompat ? "controller layout" : "raw layout");
    FakeJoystick j = with_device(controller());
    j.hat = SDL_HAT_DOWN;
    open({j, with_device(controller())}, *runtime);
    ASSERT_GE(joystick(0).slave, 0) << "no device opened";
    EXPECT_EQ(poll_all(), Events{"down 4"});
    ASSERT_EQ(write(joystick(0).master, "axis", 4), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(poll_all(), Events{}) << "input waiting";
    unplug(joystick(0));
    EXPECT_EQ(poll_all(), Events{"up 4"});
    EXPECT_EQ(poll_all(), Events{});
    joystick(1).hat = SDL_HAT_UP;
    EXPECT_EQ(poll_all(), Events{"down 14"}) << "the other pad still plays";
    for (FakeJoystick& f : driver.joysticks) {
      if (f.master >= 0) close(f.master);
      close(f.slave);
      f.master = f.slave = -1;
    }
  }
}

// Reading a watched pad asks poll about its one device and never lets it
// wait, idle or with input waiting: a wait there would slow every pass.
TEST_F(PadWatchOnSdl, ReadingAWatchedPadNeverWaits) {
  open({with_device(controller()), with_device(controller())}, kCompat);
  ASSERT_GE(joystick(0).slave, 0) << "no device opened";
  ASSERT_GE(joystick(1).slave, 0) << "no device opened";
  for (const bool input : {false, true}) {
    SCOPED_TRACE(input ? "input waiting" : "idle");
    if (input) {
      ASSERT_EQ(write(joystick(0).master, "x", 1), 1);
    }
    poll_calls.clear();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(poll_all(), Events{});
    EXPECT_GE(poll_calls.size(), 40u) << "each pad's device is asked at each read";
    for (const PollCall& c : poll_calls) {
      EXPECT_EQ(c.count, 1u);
      EXPECT_EQ(c.timeout_ms, 0) << "a read waited";
    }
  }
}

// Where this process's descriptors cannot be listed (no /proc, a listing
// that is no folder, no descriptor left to open it with) pads are opened
// and played all the same, unwatched.
TEST_F(PadWatchOnSdl, PadsArePlayedWhereDescriptorsCannotBeListed) {
  const struct {
    const char* name;
    const char* folder;     // or null for /proc/self/fd
    bool no_descriptor_left;
  } cases[] = {
      {"no such folder", "/nonexistent-proc/self/fd", false},
      {"a device, not a folder", "/dev/null", false},
      {"no descriptor left", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeJoystick a = with_device(controller()), b = with_device(controller());
    a.pressed = Uint64{1} << d::kButtonDpadDown;
    d::set_descriptor_folder(c.folder);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (c.no_descriptor_left) {
      const int lowest_free = ::open("/dev/null", O_RDONLY);
      ASSERT_GE(lowest_free, 0);
      close(lowest_free);
      rlimit none = saved;
      none.rlim_cur = static_cast<rlim_t>(lowest_free);
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    }
    const size_t listed = d::open_character_devices().size();
    open({a, b}, kCompat);
    const Events held = poll_all();
    joystick(0).pressed = 0;
    const Events let_go = poll_all();
    joystick(1).pressed = Uint64{1} << d::kButtonDpadUp;
    const Events other = poll_all();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    d::set_descriptor_folder(nullptr);
    EXPECT_EQ(listed, 0u) << "the listing was opened";
    EXPECT_EQ(held, Events{"down 4"});
    EXPECT_EQ(let_go, Events{"up 4"});
    EXPECT_EQ(other, Events{"down 14"});
    for (FakeJoystick& f : driver.joysticks) {
      if (f.master >= 0) close(f.master);
      if (f.slave >= 0) close(f.slave);
      f.master = f.slave = -1;
    }
  }
}

}  // namespace
