/* Preloaded into the desktop game by web/bench/passrate.sh: counts the
 * game's passes, each of which ends in one SDL_Delay of the pass's sleep
 * (VOLAMO_PASS_MS, 5 ms), over VOLAMO_BENCH_SECONDS of play from the first
 * one, and writes "passes play_seconds cpu_seconds wall_seconds" to
 * VOLAMO_BENCH_OUT. Play is the wall time less the game's other sleeps (the
 * 2-second pause after a point), which no pass falls in: whether a pause
 * falls inside the window or just past it would otherwise move the rate by
 * a fifth. cpu_seconds is the process's user and system time over the
 * window. A frame is no measure of a pass: a pass where nothing moved draws
 * nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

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

/* Counted before the sleep: the window runs from the first pass's end to the
 * end of the pass that crosses it. */
void SDL_Delay(uint32_t ms) {
  static void (*real)(uint32_t);
  static uint32_t pass_ms;
  static long count = -1;
  static double start, cpu_start, window, paused;
  static int reported;
  if (!real) {
    real = (void (*)(uint32_t))dlsym(RTLD_NEXT, "SDL_Delay");
    const char* w = getenv("VOLAMO_BENCH_SECONDS");
    const char* p = getenv("VOLAMO_PASS_MS");
    window = w ? atof(w) : 10.0;
    pass_ms = p ? (uint32_t)strtoul(p, NULL, 10) : 5;
  }
  if (ms != pass_ms) {
    const double before = seconds_now();
    real(ms);
    if (count >= 0 && !reported) paused += seconds_now() - before;
    return;
  }
  if (!reported) {
    const double now = seconds_now();
    if (count < 0) {
      start = now;
      cpu_start = cpu_now();
    }
    ++count;
    if (now - start - paused >= window) {
      reported = 1;
      const char* path = getenv("VOLAMO_BENCH_OUT");
      FILE* out = path ? fopen(path, "w") : NULL;
      if (out) {
        fprintf(out, "%ld %.3f %.3f %.3f\n", count, now - start - paused, cpu_now() - cpu_start, now - start);
        fclose(out);
      }
    }
  }
  real(ms);
}
