// A substitutable clock for tests. The test executables are linked with
// --wrap=SDL_GetTicks,--wrap=SDL_Delay, so every call from our own objects
// (engine, game, tests) lands here instead of in SDL. Nothing sleeps.
#pragma once
#include <SDL.h>
#include <vector>

namespace test_clock {
void set(Uint32 ms);             // the tick count SDL_GetTicks answers next
Uint32 now();
void advance(Uint32 ms);         // moves the clock forward (wraps like SDL's counter)
// Each SDL_Delay call is recorded and advances the clock by its argument.
const std::vector<Uint32>& delays();
void clear_delays();
// Called at the start of every SDL_Delay, before the clock moves: a test looks
// at the screen during a sleep. Null (the default) for none.
using DelayHook = void (*)(Uint32 ms);
void set_delay_hook(DelayHook hook);
}  // namespace test_clock
