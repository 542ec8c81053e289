// The pass driver's clock. pass_driver is linked with
// --wrap=SDL_GetTicks,--wrap=SDL_Delay, so the game's calls land here: the
// tick count starts at 0 and moves only when the game sleeps, by exactly the
// milliseconds asked. Nothing really sleeps, and every run sees the same
// ticks, so the ball follows the same path on every run.
#include <SDL.h>

namespace {
Uint32 now_ms = 0;
}  // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return now_ms; }
extern "C" void __wrap_SDL_Delay(Uint32 ms) { now_ms += ms; }
