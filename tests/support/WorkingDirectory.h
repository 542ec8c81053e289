// The working directory a test started in. The game reads its files from the
// working directory, so tests change into the asset folder (or one of their
// own); this puts the process back where it was when it is destroyed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

class SavedWorkingDirectory {
 public:
  SavedWorkingDirectory() {
    char here[4096];
    if (getcwd(here, sizeof here)) path_ = here;
  }
  ~SavedWorkingDirectory() {
    if (!path_.empty()) {
      EXPECT_EQ(chdir(path_.c_str()), 0) << path_;
    }
  }
  SavedWorkingDirectory(const SavedWorkingDirectory&) = delete;
  SavedWorkingDirectory& operator=(const SavedWorkingDirectory&) = delete;

  // Empty when the directory could not be read.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
