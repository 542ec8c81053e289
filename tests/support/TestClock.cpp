/*
 * Simulates SDL's tick count in globals that outlast a single test, so the time, recorded delays
 * and hook carry over until reset.
 */
#include "TestClock.h"

namespace {
Uint32 current_ms = 0;
std::vector<Uint32> recorded_delays;
test_clock::DelayHook delay_hook = nullptr;
}  // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return current_ms; }
extern "C" void __wrap_SDL_Delay(Uint32 ms) {
  // From 1000, a delay of 16 runs the hook while now() is 1000, then leaves 1016.
  if (delay_hook) delay_hook(ms);
  recorded_delays.push_back(ms);
  current_ms += ms;
}

namespace test_clock {
void set(Uint32 ms) { current_ms = ms; }
Uint32 now() { return current_ms; }
void advance(Uint32 ms) { current_ms += ms; }
const std::vector<Uint32>& delays() { return recorded_delays; }
void clear_delays() { recorded_delays.clear(); }
void set_delay_hook(DelayHook hook) { delay_hook = hook; }
}  // namespace test_clock
