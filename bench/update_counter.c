/* Preloaded into the game (LD_PRELOAD) by bench/xvfb_cpu.sh: counts the
 * game's calls that show its picture (SDL_Flip, SDL_UpdateRects,
 * SDL_UpdateRect) and its 5 ms sleeps (its passes), passing each on to SDL,
 * and writes "flips updates passes" to the file named by
 * VOLAMO_BENCH_COUNTS when the game exits. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static unsigned long flips, updates, passes;
/* SDL's own calls between these functions (classic SDL_Flip calls
 * SDL_UpdateRect, which calls SDL_UpdateRects) come through here too; only
 * the outermost, the game's, is counted. */
static int inside;

int SDL_Flip(SDL_Surface* screen) {
  static int (*real)(SDL_Surface*);
  if (!real) real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  if (!inside) ++flips;
  ++inside;
  const int result = real(screen);
  --inside;
  return result;
}

void SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects) {
  static void (*real)(SDL_Surface*, int, SDL_Rect*);
  if (!real) real = (void (*)(SDL_Surface*, int, SDL_Rect*))dlsym(RTLD_NEXT, "SDL_UpdateRects");
  if (!inside) ++updates;
  ++inside;
  real(screen, count, rects);
  --inside;
}

void SDL_UpdateRect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  static void (*real)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32);
  if (!real) real = (void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32))dlsym(RTLD_NEXT, "SDL_UpdateRect");
  if (!inside) ++updates;
  ++inside;
  real(screen, x, y, w, h);
  --inside;
}

void SDL_Delay(Uint32 ms) {
  static void (*real)(Uint32);
  if (!real) real = (void (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Delay");
  if (ms == 5) ++passes;
  real(ms);
}

__attribute__((destructor)) static void write_counts(void) {
  const char* path = getenv("VOLAMO_BENCH_COUNTS");
  FILE* f = path ? fopen(path, "w") : NULL;
  if (!f) return;
  fprintf(f, "%lu %lu %lu\n", flips, updates, passes);
  fclose(f);
}
