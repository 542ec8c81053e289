// The test kit's substitutable clock, for the tests, the fuzzers and the
// benchmarks. A program linked with the test kit gets
// --wrap=SDL_GetTicks,--wrap=SDL_Delay, so every call from its own objects
// (engine, game, test or driver) lands here instead of in SDL; SDL's calls
// to itself still see the real clock. The clock starts at 0 ms and moves
// only when told to or when someone sleeps. Nothing really sleeps.
#pragma once
#include <SDL.h>
#include <vector>

namespace test_clock {
void set(Uint32 ms);             // the tick count SDL_GetTicks answers next
Uint32 now();
void advance(Uint32 ms);         // moves the clock forward (wraps like SDL's counter)
// Each SDL_Delay call is recorded (while recording is on) and advances the
// clock by its argument (unless frozen).
const std::vector<Uint32>& delays();
void clear_delays();
// On by default. A benchmark turns it off: recording costs each sleep a
// dozen instructions, which a pass's count would include.
void set_recording(bool on);
// Called at the end of every SDL_Delay, after the clock has moved and the
// sleep was recorded: a test looks at the screen during a sleep, a driver
// counts passes. Null (the default) for none.
using DelayHook = void (*)(Uint32 ms);
void set_delay_hook(DelayHook hook);
// While frozen, SDL_Delay leaves the clock where it is (set and advance
// still move it): no timer ever falls due. Not frozen by default.
void set_frozen(bool frozen);
}  // namespace test_clock
