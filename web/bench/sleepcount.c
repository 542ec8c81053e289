/* Preloaded into the desktop game by web/bench/passrate.sh: counts the
 * game's passes, each of which ends in one SDL_Delay of the pass's sleep
 * (VOLAMO_PASS_MS, 5 ms), over VOLAMO_BENCH_SECONDS of play from the first
 * one, and writes "passes play_seconds cpu_seconds wall_seconds" to
 * VOLAMO_BENCH_OUT. Play is the wall time less the game's pauses after a
 * point (its SDL_Delay of VOLAMO_PAUSE_MS, 2000 ms), which no pass falls in:
 * how many pauses fall inside the window would otherwise move the rate by
 * a fifth each. Other lengths (SDL's own threads sleep too, through the same
 * symbol) pass through uncounted. cpu_seconds is the process's user and system time over the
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

static void (*real_delay)(uint32_t);
static uint32_t pass_ms, pause_ms;
static double window;

/* Read once at load, before any of SDL's threads can call in. */
__attribute__((constructor)) static void init(void) {
  real_delay = (void (*)(uint32_t))dlsym(RTLD_NEXT, "SDL_Delay");
  const char* w = getenv("VOLAMO_BENCH_SECONDS");
  const char* p = getenv("VOLAMO_PASS_MS");
  const char* q = getenv("VOLAMO_PAUSE_MS");
  window = w ? atof(w) : 10.0;
  pass_ms = p ? (uint32_t)strtoul(p, NULL, 10) : 5;
  pause_ms = q ? (uint32_t)strtoul(q, NULL, 10) : 2000;
}

/* Counted before the sleep: the window runs from the first pass's end to the
 * end of the pass that crosses it. Only the game's thread sleeps the pass's
 * and the pause's lengths, so the counts below have one writer. */
void SDL_Delay(uint32_t ms) {
  static long count = -1;
  static double start, cpu_start, paused;
  static int reported;
  if (ms == pause_ms) {
    const double before = seconds_now();
    real_delay(ms);
    if (count >= 0 && !reported) paused += seconds_now() - before;
    return;
  }
  if (ms == pass_ms && !reported) {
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
  real_delay(ms);
}
