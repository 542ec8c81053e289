// The pass driver's clock. pass_driver is linked with
// --wrap=SDL_GetTicks,--wrap=SDL_Delay, so the game's calls land in
// FakeClock.cpp: the tick count starts at 0 and moves only when the game
// sleeps, by exactly the milliseconds asked. Nothing really sleeps, and every
// run sees the same ticks, so the ball follows the same path on every run.
#pragma once
#include <SDL.h>

namespace fake_clock {

// Called at the end of every SDL_Delay, after the clock has moved by `ms`.
using SleepHook = void (*)(Uint32 ms);
void set_sleep_hook(SleepHook hook);  // null: none

Uint32 now();  // ms
// While frozen, sleeping does not move the clock: no timer ever falls due.
void set_frozen(bool frozen);

}  // namespace fake_clock
