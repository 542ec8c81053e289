// Which SDL 1.2 runs: the version rule, and that each run of the suite
// really loaded the runtime it was registered for.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "Runtime.h"

TEST(Runtime, IsTheOneTheTestWasRegisteredFor) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  const bool want_compat = path && std::strstr(path, "sdl12-compat");
  const SDL_version* linked = SDL_Linked_Version();
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->major, 1);
  EXPECT_EQ(linked->minor, 2);
  if (want_compat) EXPECT_GE(linked->patch, 50);
  else EXPECT_EQ(linked->patch, 15);
  EXPECT_EQ(runtime::on_sdl12_compat(), want_compat);
}

// sdl12-compat reports 1.2.50 and up; classic SDL stopped at 1.2.15.
TEST(Runtime, Sdl12CompatIsEveryVersionFrom1_2_50) {
  const struct {
    SDL_version version;
    bool compat;
  } cases[] = {
      {{1, 2, 15}, false}, {{1, 2, 49}, false}, {{1, 2, 50}, true},
      {{1, 2, 51}, true},  {{1, 2, 68}, true},  {{1, 1, 99}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.version.major) << "." << int(c.version.minor) << "."
                                    << int(c.version.patch));
    EXPECT_EQ(runtime::is_sdl12_compat(c.version), c.compat);
  }
}
