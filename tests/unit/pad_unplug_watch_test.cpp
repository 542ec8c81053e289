// The watch on classic SDL's pad devices: which descriptors a scan finds,
// which one a pad's opening added, and when the device counts as gone. A
// pty's slave stands in for the pad's device; closing the master is the
// pad unplugged (the slave then hangs up).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PadUnplugWatch.h"

namespace {

using pad::desktop::open_character_devices;
using pad::desktop::OpenDevice;
using pad::desktop::UnplugWatch;

// A pty pair; the slave is the stand-in device.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw;  // bytes as they come, as a joystick device gives them
    if (slave >= 0 && tcgetattr(slave, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
    }
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void unplug() {
    close(master);
    master = -1;
  }
};

// Every descriptor this process has open, counted without the code tested.
int open_descriptors() {
  int n = 0;
  for (int fd = 0; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

// Waits (no timer: poll wakes when it is there) until input can be read
// from `fd`, as it can once the pty has passed it on.
bool wait_readable(int fd) {
  pollfd readable = {fd, POLLIN, 0};
  return poll(&readable, 1, 10000) == 1 && (readable.revents & POLLIN) != 0;
}

bool lists(const std::vector<OpenDevice>& devices, int fd) {
  for (const OpenDevice& d : devices)
    if (d.fd == fd) return true;
  return false;
}

// Moves the slave of `pty` to descriptor `fd`, keeping what was there to
// put back; the watch is of the device that appeared at `fd`.
class DeviceAt {
 public:
  DeviceAt(Pty& pty, int fd) : fd_(fd) {
    saved_ = fcntl(fd, F_GETFD) != -1 ? fcntl(fd, F_DUPFD_CLOEXEC, 100) : -1;
    before_ = open_character_devices();
    ok_ = dup2(pty.slave, fd) == fd;
    close(pty.slave);
    pty.slave = -1;
  }
  ~DeviceAt() {
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
    } else {
      close(fd_);
    }
  }
  bool ok() const { return ok_; }
  const std::vector<OpenDevice>& before() const { return before_; }

 private:
  int fd_;
  int saved_ = -1;
  bool ok_ = false;
  std::vector<OpenDevice> before_;
};

// A pad's device on a descriptor of every width of name (one digit, the
// largest of one digit, two digits from 9x) is found and watched like any
// other: not gone while it is there and input waits on it, gone once
// unplugged.
TEST(PadUnplugWatch, FindsAndWatchesThePadOnAnyDescriptor) {
  std::vector<int> fds = {0, 9};
  for (int fd = 90; fd <= 99; ++fd) fds.push_back(fd);
  for (int fd : fds) {
    SCOPED_TRACE("descriptor " + std::to_string(fd));
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    DeviceAt device(pty, fd);
    ASSERT_TRUE(device.ok());
    const std::vector<OpenDevice> after = open_character_devices();
    EXPECT_TRUE(lists(after, fd));
    UnplugWatch watch = UnplugWatch::of_new_device(device.before(), after);
    ASSERT_EQ(watch.fd(), fd);
    ASSERT_EQ(write(pty.master, "stick", 5), 5);  // input waiting, never read
    ASSERT_TRUE(wait_readable(fd));
    EXPECT_FALSE(watch.gone());
    EXPECT_FALSE(watch.gone()) << "asked again";
    pty.unplug();
    EXPECT_TRUE(watch.gone());
    EXPECT_EQ(watch.fd(), -1);
  }
}

// What makes a watched device gone, and what does not.
TEST(PadUnplugWatch, GoneOnlyWhenTheDeviceIsNoLongerThere) {
  const struct {
    const char* name;
    void (*change)(Pty& pty, int fd);
    bool gone;
  } cases[] = {
      {"nothing happened", [](Pty&, int) {}, false},
      {"input waiting", [](Pty& pty, int fd) {
         ASSERT_EQ(write(pty.master, "x", 1), 1);
         ASSERT_TRUE(wait_readable(fd));
       }, false},
      {"input read", [](Pty& pty, int fd) {
         ASSERT_EQ(write(pty.master, "xy", 2), 2);
         char got[2];
         ASSERT_EQ(read(fd, got, 2), 2);  // raw mode, both bytes there: no wait
       }, false},
      {"unplugged", [](Pty& pty, int) { pty.unplug(); }, true},
      {"descriptor closed", [](Pty&, int fd) { close(fd); }, true},
      {"descriptor reused for another device", [](Pty&, int fd) {
         const int null = open("/dev/null", O_RDWR);
         ASSERT_GE(null, 0);
         ASSERT_EQ(dup2(null, fd), fd);
         close(null);
       }, true},
      {"descriptor reused for the same kind of device", [](Pty&, int fd) {
         Pty other;
         ASSERT_GE(other.slave, 0);
         ASSERT_EQ(dup2(other.slave, fd), fd);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const int fd = fcntl(pty.slave, F_DUPFD_CLOEXEC, 200);  // apart from what the cases open
    close(pty.slave);
    pty.slave = fd;
    const std::vector<OpenDevice> before = open_character_devices();
    std::vector<OpenDevice> without;
    for (const OpenDevice& d : before)
      if (d.fd != fd) without.push_back(d);
    UnplugWatch watch = UnplugWatch::of_new_device(without, before);
    ASSERT_EQ(watch.fd(), fd);
    c.change(pty, fd);
    EXPECT_EQ(watch.gone(), c.gone);
    EXPECT_EQ(watch.gone(), c.gone) << "asked again";
  }
}

// Only one device new between the two scans is a pad's; none, or several,
// leave the pad unwatched (never gone).
TEST(PadUnplugWatch, WatchesOnlyASingleNewDevice) {
  const OpenDevice tty{0, 0x8801, 5}, pad{7, 0x0d00, 900}, other{8, 0x0d01, 901}, moved{9, 0x0d00, 900};
  const struct {
    const char* name;
    std::vector<OpenDevice> before, after;
    int watched;
  } cases[] = {
      {"one new", {tty}, {tty, pad}, 7},
      {"one new, one closed", {tty, other}, {pad}, 7},
      {"none new", {tty, pad}, {tty, pad}, -1},
      {"two new", {tty}, {tty, pad, other}, -1},
      {"the same device on a new descriptor", {pad}, {pad, moved}, 9},
      {"nothing open", {}, {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnplugWatch watch = UnplugWatch::of_new_device(c.before, c.after);
    EXPECT_EQ(watch.fd(), c.watched);
  }
  UnplugWatch nothing;
  EXPECT_FALSE(nothing.gone());
  EXPECT_EQ(nothing.fd(), -1);
}

// Scanning leaves no descriptor open (its own directory stream included),
// and lists only character devices, not its own listing.
TEST(PadUnplugWatch, ScanningLeaksNothingAndListsOnlyDevices) {
  const int open_before = open_descriptors();
  for (int i = 0; i < 50; ++i) open_character_devices();
  EXPECT_EQ(open_descriptors(), open_before);
  for (const OpenDevice& d : open_character_devices()) {
    SCOPED_TRACE("descriptor " + std::to_string(d.fd));
    struct stat st;
    ASSERT_EQ(fstat(d.fd, &st), 0) << "not open now: the scan's own descriptor?";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, d.rdev);
  }
}

}  // namespace
