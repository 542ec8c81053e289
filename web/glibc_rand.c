/* The pseudo-random numbers of Debian's C library (glibc), for the web build:
 * the game serves at rand() % 240, never seeded, and Emscripten's C library
 * gives other numbers, so without this the serves would differ from the
 * desktop's.
 *
 * glibc's default generator (its TYPE_3) is an additive lagged Fibonacci
 * generator over 31 words of 32 bits, with lags 31 and 3:
 *   - srand(seed): word 0 is the seed (0 counts as 1); each further word is
 *     16807 times the one before, modulo 2^31 - 1 (Park and Miller's minimal
 *     standard), worked out without overflow by Schrage's method; then 310
 *     outputs are drawn and thrown away;
 *   - each rand(): the word 3 places ahead of the rear one gets the rear one
 *     added (modulo 2^32); the result is that sum shifted right by one
 *     (0 to RAND_MAX = 2^31 - 1); both places then step on round the ring.
 * A program that never calls srand() gets srand(1)'s numbers.
 */
#include <stdint.h>
#include <stdlib.h>

enum { kWords = 31, kSeparation = 3, kDiscarded = 310 };

static uint32_t words[kWords];
static int front = kSeparation;  /* index of the word that is added to */
static int rear = 0;             /* index of the word added to it */
static int seeded = 0;

int volamo_glibc_rand(void);
void volamo_glibc_srand(unsigned int seed);

static uint32_t step(void) {
  words[front] += words[rear];
  const uint32_t result = words[front] >> 1;
  front = (front + 1) % kWords;
  rear = (rear + 1) % kWords;
  return result;
}

void volamo_glibc_srand(unsigned int seed) {
  /* As glibc does, the seed is kept as a signed 32-bit word. */
  int32_t word = (int32_t)seed;
  if (word == 0) word = 1;
  words[0] = (uint32_t)word;
  for (int i = 1; i < kWords; ++i) {
    /* 16807 * word mod (2^31 - 1) with 127773 = m / 16807, 2836 = m % 16807;
       on a negative word (a seed from 2^31 up) this follows glibc's signed
       arithmetic. */
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    words[i] = (uint32_t)word;
  }
  front = kSeparation;
  rear = 0;
  for (int i = 0; i < kDiscarded; ++i) step();
  seeded = 1;
}

int volamo_glibc_rand(void) {
  if (!seeded) volamo_glibc_srand(1);
  return (int)step();
}

#ifdef __EMSCRIPTEN__
/* In the web build these replace the C library's own. */
int rand(void) { return volamo_glibc_rand(); }
void srand(unsigned int seed) { volamo_glibc_srand(seed); }
#endif
