/* Preloaded into the desktop game by web/bench/passrate.sh: counts SDL_Flip
 * calls (one per pass of the game's loop) for VOLAMO_BENCH_SECONDS from the
 * first one, and writes "passes seconds cpu_seconds" to VOLAMO_BENCH_OUT,
 * cpu_seconds being the process's user and system time over that window. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

typedef struct SDL_Surface SDL_Surface;

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double cpu_now(void) {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int SDL_Flip(SDL_Surface* screen) {
  static int (*real)(SDL_Surface*);
  static long count = -1;
  static double start, cpu_start, window;
  static int reported;
  if (!real) {
    real = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
    const char* w = getenv("VOLAMO_BENCH_SECONDS");
    window = w ? atof(w) : 10.0;
  }
  const int result = real(screen);
  const double now = seconds_now();
  if (count < 0) {
    start = now;
    cpu_start = cpu_now();
  }
  ++count;
  if (!reported && now - start >= window) {
    reported = 1;
    const char* path = getenv("VOLAMO_BENCH_OUT");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (out) {
      fprintf(out, "%ld %.3f %.3f\n", count, now - start, cpu_now() - cpu_start);
      fclose(out);
    }
  }
  return result;
}
