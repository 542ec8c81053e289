// The suite runs on both SDL 1.2 runtimes; make sure each run really loaded
// the one it was registered for (sdl12-compat reports patch levels from 50).
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

TEST(Runtime, IsTheOneTheTestWasRegisteredFor) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  const bool want_compat = path && std::strstr(path, "sdl12-compat");
  const SDL_version* linked = SDL_Linked_Version();
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->major, 1);
  EXPECT_EQ(linked->minor, 2);
  if (want_compat) EXPECT_GE(linked->patch, 50);
  else EXPECT_EQ(linked->patch, 15);
}
