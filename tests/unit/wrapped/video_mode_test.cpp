// Start-up when the video mode cannot be set. This program alone is linked
// with --wrap=SDL_SetVideoMode, so every mode the game asks for is refused
// here while the other test programs keep SDL's own.
#include <gtest/gtest.h>

#include <string>

#include "Game.h"
#include "TestClock.h"

namespace {
int mode_requests = 0;
}  // namespace

// Refuses every mode, as a display without a 320x240 mode would.
extern "C" SDL_Surface* __wrap_SDL_SetVideoMode(int, int, int, Uint32) {
  ++mode_requests;
  SDL_SetError("no such mode");
  return nullptr;
}

namespace {

TEST(GameStartUp, AVideoModeThatCannotBeSetIsReportedAndSdlShutDown) {
  test_clock::set(0);
  game::Game g(32);
  EXPECT_FALSE(g.start());
  EXPECT_EQ(mode_requests, 1);
  EXPECT_EQ(g.error(), "cannot set the 320x240 video mode: no such mode");
  EXPECT_EQ(g.screen(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL is shut down again";
}

}  // namespace
