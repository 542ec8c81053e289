// What the code under test does with SDL surfaces, seen from SDL's side.
// The program that uses this is linked with --wrap for the surface calls
// listed in tests/hardening/CMakeLists.txt, so every call from our own
// objects (engine and tests alike; not SDL's calls to itself) goes through
// here. It:
//  - counts the surfaces handed out by SDL's surface makers (create,
//    convert, decode) and not yet freed;
//  - makes those makers fail, as when memory runs out, from the n-th call
//    on or at the n-th call alone;
//  - notes every misuse (a freed surface passed to SDL again, a surface
//    freed twice, a null surface locked or unlocked) and keeps it from SDL;
//  - records every blit (source, target, and both rectangles as passed);
//  - counts the locks of surfaces.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

namespace surface_watch {

// Surfaces the makers returned that are not freed yet.
size_t live_surfaces();

// Calls to the makers since the last arm() (failed ones included).
unsigned int maker_calls();
// From now on the n-th maker call (1 = the next) fails, and with `and_later`
// every one after it too; counting starts again at 0.
void arm(unsigned int n, bool and_later);
// Every maker call succeeds again (as far as SDL manages).
void disarm();

// Misuses since the last clear_misuses(), each a sentence.
const std::vector<std::string>& misuses();
void clear_misuses();

struct Blit {
  SDL_Surface* source;
  SDL_Surface* target;
  bool whole_source;  // no source rectangle was passed
  SDL_Rect from;      // as passed
  bool anywhere;      // no target rectangle was passed
  SDL_Rect to;        // as passed, before SDL clips it
  bool passed;        // handed on to SDL: no misuse
};
// Calls to SDL_LockSurface since the last clear_locks() (misuses included).
unsigned int locks();
void clear_locks();

// Blits since the last clear_blits().
const std::vector<Blit>& blits();
void clear_blits();

}  // namespace surface_watch
