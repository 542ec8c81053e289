/*
 * Finds the descriptor of a newly opened device and tells when that device has gone. A list from
 * open_character_devices taken before the opening and one taken after go to of_new_device, which
 * compares them; gone then checks the watched descriptor on each call until it first reports true.
 */
#include "PadUnplugWatch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pad::desktop {

namespace {

// The descriptor an entry of /proc/self/fd names, or -1 for "." and "..".
int descriptor_named(const char* name) {
  if (*name < '0' || *name > '9') return -1;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(name, &end, 10);
  return *end == '\0' && errno == 0 && fd <= INT_MAX ? static_cast<int>(fd) : -1;
}

constexpr const char* kDescriptorFolder = "/proc/self/fd";
const char* descriptor_folder = kDescriptorFolder;

}  // namespace

// The pointer is kept, not the text, so `path` must stay valid while listings are made.
void set_descriptor_folder(const char* path) { descriptor_folder = path ? path : kDescriptorFolder; }

std::vector<OpenDevice> open_character_devices() {
  std::vector<OpenDevice> found;
  DIR* dir = opendir(descriptor_folder);
  if (!dir) return found;
  const int own = dirfd(dir);  // the listing's own descriptor, gone once it is closed
  while (const dirent* entry = readdir(dir)) {
    const int fd = descriptor_named(entry->d_name);
    struct stat st;
    if (fd < 0 || fd == own || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    found.push_back({fd, st.st_rdev, st.st_ino});
  }
  closedir(dir);
  return found;
}

UnplugWatch UnplugWatch::of_new_device(const std::vector<OpenDevice>& before,
                                       const std::vector<OpenDevice>& after) {
  UnplugWatch watch;
  int added = 0;
  for (const OpenDevice& a : after) {
    bool old = false;
    for (const OpenDevice& b : before) old = old || a == b;
    if (!old) {
      watch = UnplugWatch(a);
      ++added;
    }
  }
  // With two new devices nothing tells which one is meant, so the last one found is dropped.
  return added == 1 ? watch : UnplugWatch();
}

bool UnplugWatch::gone() {
  if (gone_ || device_.fd < 0) return gone_;
  struct stat st;
  pollfd p = {device_.fd, POLLIN, 0};
  // The number may have been closed and reused, so device and inode must still match before poll's
  // answer counts. The zero timeout keeps the call from blocking, and POLLIN alone is not taken as
  // gone.
  if (fstat(device_.fd, &st) != 0 || st.st_rdev != device_.rdev || st.st_ino != device_.ino ||
      (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)) {
    // From here the answer is fixed: a later device given the same number cannot revive the watch.
    device_.fd = -1;
    gone_ = true;
  }
  return gone_;
}

}  // namespace pad::desktop
