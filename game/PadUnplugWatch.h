// Works around classic SDL 1.2 on Linux, which keeps reading an unplugged
// pad's device node and reports the pad's last state for ever: a pad
// unplugged with a button or stick held would hold it until the game ends.
// The desktop pad layer finds the descriptor SDL opened for each pad (the
// one character device that opening it added under /proc/self/fd) and takes
// the pad for gone once that device hangs up, or the descriptor is closed or
// reused for something else. sdl12-compat needs none of this: it reads a
// gone pad as all released, and there the watch finds nothing or never fires.
#pragma once
#include <sys/types.h>

#include <vector>

namespace pad::desktop {

// One open descriptor of a character device.
struct OpenDevice {
  int fd = -1;
  dev_t rdev = 0;
  ino_t ino = 0;
  bool operator==(const OpenDevice& o) const { return fd == o.fd && rdev == o.rdev && ino == o.ino; }
};

// Every character device this process has open now, in descriptor order
// of the directory listing; none when the listing cannot be opened (no
// /proc, or no descriptor left), and pads then go unwatched.
std::vector<OpenDevice> open_character_devices();

// The folder that lists this process's descriptors: /proc/self/fd, unless a
// test names another (null gives it back), as a system without /proc would.
void set_descriptor_folder(const char* path);

class UnplugWatch {
 public:
  // A watch of nothing: never gone.
  UnplugWatch() = default;
  // Watches the one device in `after` that `before` lacks; a watch of
  // nothing when there is none, or more than one.
  static UnplugWatch of_new_device(const std::vector<OpenDevice>& before,
                                   const std::vector<OpenDevice>& after);

  // True from the moment the device has hung up or its descriptor no longer
  // holds it; never reads from it, so input waiting there changes nothing.
  bool gone();
  // The descriptor watched, or -1 (nothing watched, or gone).
  int fd() const { return device_.fd; }

 private:
  explicit UnplugWatch(const OpenDevice& device) : device_(device) {}

  OpenDevice device_;
  bool gone_ = false;
};

}  // namespace pad::desktop
