#include "TestClock.h"

namespace {
Uint32 current_ms = 0;
std::vector<Uint32> recorded_delays;
test_clock::DelayHook delay_hook = nullptr;
bool recording = true;
bool frozen = false;

// Out of line, so that the sleep below keeps its argument in a register and
// ends in a jump to the hook: a benchmark's sleep, recording nothing, costs
// a few instructions.
[[gnu::noinline]] void record(Uint32 ms) { recorded_delays.push_back(ms); }
}  // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return current_ms; }
extern "C" void __wrap_SDL_Delay(Uint32 ms) {
  if (recording) record(ms);
  if (!frozen) current_ms += ms;
  if (delay_hook) delay_hook(ms);
}

namespace test_clock {
void set(Uint32 ms) { current_ms = ms; }
Uint32 now() { return current_ms; }
void advance(Uint32 ms) { current_ms += ms; }
const std::vector<Uint32>& delays() { return recorded_delays; }
void clear_delays() { recorded_delays.clear(); }
void set_delay_hook(DelayHook hook) { delay_hook = hook; }
void set_recording(bool on) { recording = on; }
void set_frozen(bool f) { frozen = f; }
}  // namespace test_clock
