/*
 * Intercepts SDL's surface calls and keeps a ledger of surfaces by address, so that leaks, reuse
 * after freeing and failing allocations can be tested. A wrapper that takes a surface looks its
 * address up first and passes the call on only if that address is not in the freed set. Makers
 * then go through a shared call counter that can fake a failure, and what SDL returns is entered
 * as live; the last free moves it to the freed set. The sets, logs and counters are process-wide
 * and unlocked, so tests must clear or disarm what they changed.
 */
#include "SurfaceWatch.h"

#include <unordered_set>

// SDL's own functions, reached through the linker's --wrap.
extern "C" {
// For a wrapped name X the linker sends references to X to __wrap_X and resolves __real_X to SDL's
// own function. Both names must therefore stay unmangled, and a wrapper that called X by its plain
// name would end up in itself again.
SDL_Surface* __real_SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
SDL_Surface* __real_SDL_CreateRGBSurfaceFrom(void*, int, int, int, int, Uint32, Uint32, Uint32,
                                             Uint32);
SDL_Surface* __real_SDL_DisplayFormat(SDL_Surface*);
SDL_Surface* __real_SDL_DisplayFormatAlpha(SDL_Surface*);
SDL_Surface* __real_SDL_ConvertSurface(SDL_Surface*, SDL_PixelFormat*, Uint32);
SDL_Surface* __real_SDL_LoadBMP_RW(SDL_RWops*, int);
SDL_Surface* __real_SDL_SetVideoMode(int, int, int, Uint32);
void __real_SDL_FreeSurface(SDL_Surface*);
int __real_SDL_UpperBlit(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
int __real_SDL_LowerBlit(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
int __real_SDL_LockSurface(SDL_Surface*);
void __real_SDL_UnlockSurface(SDL_Surface*);
int __real_SDL_SetColorKey(SDL_Surface*, Uint32, Uint32);
int __real_SDL_SetAlpha(SDL_Surface*, Uint32, Uint8);
int __real_SDL_FillRect(SDL_Surface*, SDL_Rect*, Uint32);
int __real_SDL_SetColors(SDL_Surface*, SDL_Color*, int, int);
int __real_SDL_SetPalette(SDL_Surface*, int, SDL_Color*, int, int);
}

namespace surface_watch {
namespace {

// Created on first use and never deleted, so surfaces made or freed by static objects, before main
// or during exit, still find a valid set. The other containers below work the same way.
std::unordered_set<const SDL_Surface*>& live() {
  static auto* s = new std::unordered_set<const SDL_Surface*>;
  return *s;
}
// Freed by a wrapped SDL_FreeSurface and not handed out again since.
std::unordered_set<const SDL_Surface*>& freed() {
  static auto* s = new std::unordered_set<const SDL_Surface*>;
  return *s;
}
std::vector<std::string>& misuse_log() {
  static auto* v = new std::vector<std::string>;
  return *v;
}
std::vector<Blit>& blit_log() {
  static auto* v = new std::vector<Blit>;
  return *v;
}

unsigned int calls = 0;
unsigned int lock_calls = 0;
unsigned int fail_at = 0;  // 0: nothing fails
bool fail_later = false;

// Whether this maker call fails (and counts it).
bool next_fails() {
  // Counted before the decision, so the first call after arm() is number 1. With arm(3, false)
  // calls 1 and 2 go through, 3 fails and 4 works again; with arm(3, true) call 4 and those after
  // it fail too.
  ++calls;
  const bool fails = fail_at != 0 && (calls == fail_at || (fail_later && calls > fail_at));
  if (fails) SDL_SetError("Out of memory");
  return fails;
}

SDL_Surface* made(SDL_Surface* s) {
  if (s) {
    // The allocator may hand out the address of a surface freed earlier. Left in the freed set,
    // the new surface would be reported as misuse on its first use.
    freed().erase(s);
    live().insert(s);
  }
  return s;
}

// Notes a call that hands SDL a freed surface, or a null one where SDL
// would dereference it; false then, and the call is not passed on to SDL
// (it would read freed memory or crash), so that the test can report it.
bool used(const SDL_Surface* s, const char* call, bool null_is_misuse = false) {
  // Null is logged only where the caller asks for it; otherwise it counts as usable and SDL gets
  // to handle it.
  if (!s) {
    if (null_is_misuse) misuse_log().push_back(std::string(call) + " of a null surface");
    return !null_is_misuse;
  }
  // Only the address is compared, the surface itself is never read, so this works on memory that
  // is already gone.
  if (freed().count(s)) {
    misuse_log().push_back(std::string(call) + " of a freed surface");
    return false;
  }
  return true;
}

}  // namespace

size_t live_surfaces() { return live().size(); }
unsigned int maker_calls() { return calls; }
void arm(unsigned int n, bool and_later) {
  calls = 0;
  fail_at = n;
  fail_later = and_later;
}
// Leaves the call count running and fail_later as it was; a zero fail_at alone switches failures
// off.
void disarm() { fail_at = 0; }
const std::vector<std::string>& misuses() { return misuse_log(); }
void clear_misuses() { misuse_log().clear(); }
const std::vector<Blit>& blits() { return blit_log(); }
void clear_blits() { blit_log().clear(); }
unsigned int locks() { return lock_calls; }
void clear_locks() { lock_calls = 0; }

}  // namespace surface_watch

using surface_watch::made;
using surface_watch::next_fails;
using surface_watch::used;

extern "C" {

SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 r, Uint32 g,
                                         Uint32 b, Uint32 a) {
  if (next_fails()) return nullptr;
  return made(__real_SDL_CreateRGBSurface(flags, w, h, depth, r, g, b, a));
}

SDL_Surface* __wrap_SDL_CreateRGBSurfaceFrom(void* pixels, int w, int h, int depth, int pitch,
                                             Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
  if (next_fails()) return nullptr;
  return made(__real_SDL_CreateRGBSurfaceFrom(pixels, w, h, depth, pitch, r, g, b, a));
}

SDL_Surface* __wrap_SDL_DisplayFormat(SDL_Surface* s) {
  // Checked before next_fails(), so a misused call does not use up a number in the armed count.
  if (!used(s, "SDL_DisplayFormat")) return nullptr;
  if (next_fails()) return nullptr;
  return made(__real_SDL_DisplayFormat(s));
}

SDL_Surface* __wrap_SDL_DisplayFormatAlpha(SDL_Surface* s) {
  if (!used(s, "SDL_DisplayFormatAlpha")) return nullptr;
  if (next_fails()) return nullptr;
  return made(__real_SDL_DisplayFormatAlpha(s));
}

SDL_Surface* __wrap_SDL_ConvertSurface(SDL_Surface* s, SDL_PixelFormat* f, Uint32 flags) {
  if (!used(s, "SDL_ConvertSurface")) return nullptr;
  if (next_fails()) return nullptr;
  return made(__real_SDL_ConvertSurface(s, f, flags));
}

SDL_Surface* __wrap_SDL_LoadBMP_RW(SDL_RWops* rw, int freesrc) {
  if (next_fails()) {
    // SDL_LoadBMP opens the stream and passes freesrc as 1, leaving the loader to close it. A
    // faked failure must do so too, or each one would leak an open file.
    if (rw && freesrc) SDL_RWclose(rw);
    return nullptr;
  }
  return made(__real_SDL_LoadBMP_RW(rw, freesrc));
}

// A new display surface may lie where a freed surface was.
SDL_Surface* __wrap_SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags) {
  // Not passed through made() or next_fails(): the display surface is not counted as live, and
  // arm() cannot make this call fail.
  SDL_Surface* s = __real_SDL_SetVideoMode(w, h, bpp, flags);
  if (s) surface_watch::freed().erase(s);
  return s;
}

void __wrap_SDL_FreeSurface(SDL_Surface* s) {
  // The display surface belongs to SDL, which ignores requests to free it. Entering it in the
  // freed set would turn later drawing to the screen into misuse.
  if (!s || s == SDL_GetVideoSurface()) return __real_SDL_FreeSurface(s);
  if (surface_watch::freed().count(s)) {
    surface_watch::misuse_log().push_back("SDL_FreeSurface of a freed surface");
    return;  // freeing it again would corrupt the heap
  }
  // Read before the real call, which may release the memory. With a refcount of 2 the surface only
  // loses one reference and stays live; the next free finds 1 and retires it.
  const bool last = s->refcount <= 1;
  __real_SDL_FreeSurface(s);
  if (last) {
    surface_watch::live().erase(s);
    surface_watch::freed().insert(s);
  }
}

int __wrap_SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  // A plain & evaluates both sides, so a blit between two freed surfaces logs two misuses; &&
  // would stop at the first.
  const bool ok = used(src, "SDL_UpperBlit (source)") & used(dst, "SDL_UpperBlit (target)");
  // The rectangles are copied before the real call because SDL writes the clipped result back into
  // dstrect.
  surface_watch::Blit b{src, dst, !srcrect, srcrect ? *srcrect : SDL_Rect{},
                        !dstrect, dstrect ? *dstrect : SDL_Rect{}, ok};
  surface_watch::blit_log().push_back(b);
  return ok ? __real_SDL_UpperBlit(src, srcrect, dst, dstrect) : -1;
}

int __wrap_SDL_LowerBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  const bool ok =
      used(src, "SDL_LowerBlit (source)", true) & used(dst, "SDL_LowerBlit (target)", true);
  surface_watch::Blit b{src, dst, !srcrect, srcrect ? *srcrect : SDL_Rect{},
                        !dstrect, dstrect ? *dstrect : SDL_Rect{}, ok};
  surface_watch::blit_log().push_back(b);
  return ok ? __real_SDL_LowerBlit(src, srcrect, dst, dstrect) : -1;
}

int __wrap_SDL_LockSurface(SDL_Surface* s) {
  ++surface_watch::lock_calls;
  return used(s, "SDL_LockSurface", true) ? __real_SDL_LockSurface(s) : -1;
}

void __wrap_SDL_UnlockSurface(SDL_Surface* s) {
  if (used(s, "SDL_UnlockSurface", true)) __real_SDL_UnlockSurface(s);
}

int __wrap_SDL_SetColorKey(SDL_Surface* s, Uint32 flag, Uint32 key) {
  return used(s, "SDL_SetColorKey", true) ? __real_SDL_SetColorKey(s, flag, key) : -1;
}

int __wrap_SDL_SetAlpha(SDL_Surface* s, Uint32 flag, Uint8 alpha) {
  return used(s, "SDL_SetAlpha", true) ? __real_SDL_SetAlpha(s, flag, alpha) : -1;
}

int __wrap_SDL_FillRect(SDL_Surface* s, SDL_Rect* r, Uint32 colour) {
  return used(s, "SDL_FillRect", true) ? __real_SDL_FillRect(s, r, colour) : -1;
}

int __wrap_SDL_SetColors(SDL_Surface* s, SDL_Color* colours, int first, int n) {
  // SDL_SetColors and SDL_SetPalette report failure as 0, not as -1 like the calls above.
  return used(s, "SDL_SetColors", true) ? __real_SDL_SetColors(s, colours, first, n) : 0;
}

int __wrap_SDL_SetPalette(SDL_Surface* s, int flags, SDL_Color* colours, int first, int n) {
  return used(s, "SDL_SetPalette", true) ? __real_SDL_SetPalette(s, flags, colours, first, n) : 0;
}

}  // extern "C"
