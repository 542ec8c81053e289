/* Checks the web build's rand() against the C library of the machine it runs
 * on, which must be glibc (Debian's): the same numbers for the same seeds,
 * unseeded first, then after seeds that exercise each branch of the seeding
 * (0, which counts as 1; small; from 2^31 up, negative as a signed word). */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

int volamo_glibc_rand(void);
void volamo_glibc_srand(unsigned int seed);

enum { kDraws = 100000 };

static int failed = 0, passed = 0;

/* Draws kDraws numbers from both and reports the first difference. */
static void compare(const char* what) {
  for (int i = 0; i < kDraws; ++i) {
    const int want = rand(), got = volamo_glibc_rand();
    if (want != got) {
      printf("FAIL %s: draw %d is %d, glibc gives %d\n", what, i, got, want);
      ++failed;
      return;
    }
  }
  printf("ok   %s\n", what);
  ++passed;
}

int main(void) {
  /* The game's serves: never seeded, rand() % 240. */
  const int serves[] = {103, 166, 57, 115, 113, 175};
  int serves_ok = 1;
  for (unsigned i = 0; i < sizeof serves / sizeof serves[0]; ++i) {
    const int got = volamo_glibc_rand() % 240;
    if (got != serves[i]) {
      printf("FAIL unseeded serve %u is %d, not %d\n", i, got, serves[i]);
      serves_ok = 0;
    }
  }
  if (serves_ok) printf("ok   the first six serve heights\n");
  serves_ok ? ++passed : ++failed;
  volamo_glibc_srand(1);
  compare("unseeded, as srand(1)");

  const unsigned seeds[] = {0u, 1u, 2u, 42u, 127773u, 2147483646u, 2147483647u,
                            2147483648u, 3000000000u, UINT_MAX};
  for (unsigned i = 0; i < sizeof seeds / sizeof seeds[0]; ++i) {
    char what[64];
    snprintf(what, sizeof what, "srand(%u)", seeds[i]);
    srand(seeds[i]);
    volamo_glibc_srand(seeds[i]);
    compare(what);
  }
  /* Reseeding in the middle of a sequence starts it again. */
  srand(7);
  volamo_glibc_srand(7);
  for (int i = 0; i < 1000; ++i) { rand(); volamo_glibc_rand(); }
  srand(7);
  volamo_glibc_srand(7);
  compare("srand(7) again after 1000 draws");

  printf("%d passed, %d failed\n", passed, failed);
  return failed != 0;
}
