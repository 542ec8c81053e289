/*
 * Keeps one tick counter behind both SDL's wrapped calls and fake_clock; a sleep advances it, then
 * runs the hook.
 */
#include "FakeClock.h"

namespace {
Uint32 now_ms = 0;
fake_clock::SleepHook sleep_hook = nullptr;
bool frozen = false;
}  // namespace

extern "C" Uint32 __wrap_SDL_GetTicks(void) { return now_ms; }
extern "C" void __wrap_SDL_Delay(Uint32 ms) {
  if (!frozen) now_ms += ms;  // wraps like SDL's own counter
  // Runs even while frozen, so a --still run can count its passes and end.
  if (sleep_hook) sleep_hook(ms);
}

namespace fake_clock {
void set_sleep_hook(SleepHook hook) { sleep_hook = hook; }
Uint32 now() { return now_ms; }
void set_frozen(bool f) { frozen = f; }
}  // namespace fake_clock
