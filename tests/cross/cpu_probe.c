/* Which ARM architecture the processor running this program implements, as
 * far as the handheld's build cares: ARMv5TE instructions must run, ARMv6
 * ones must not. Run under the cross build's emulator, this shows that the
 * emulated core is the ARMv5TE one asked for and not a later default.
 *
 *   cpu_probe armv5te   runs SMULBB (ARMv5TE's DSP multiply): status 0 when
 *                       it gives the right product
 *   cpu_probe armv6     runs REV (ARMv6's byte reverse): status 0 when the
 *                       processor refuses it with SIGILL, 1 when it runs
 */
#define _POSIX_C_SOURCE 200809L  /* sigaction, sigsetjmp */

#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

static sigjmp_buf refused;

static void on_sigill(int sig) {
  (void)sig;
  siglongjmp(refused, 1);
}

/* Lower halves of a and b multiplied as signed 16-bit numbers. */
static int smulbb(int a, int b) {
  int product;
  __asm__ volatile("smulbb %0, %1, %2" : "=r"(product) : "r"(a), "r"(b));
  return product;
}

/* REV r0, r0, as its encoding, so that an ARMv5TE assembler accepts it. */
static unsigned int rev(unsigned int v) {
  register unsigned int r0 __asm__("r0") = v;
  __asm__ volatile(".inst 0xe6bf0f30" : "+r"(r0));
  return r0;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "armv5te") == 0) {
    /* 0x7fff0003 and 0x1234fffe: lower halves 3 and -2. */
    const int product = smulbb(0x7fff0003, 0x1234fffe);
    printf("armv5te: SMULBB gives %d\n", product);
    return product == -6 ? 0 : 1;
  }
  if (argc == 2 && strcmp(argv[1], "armv6") == 0) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_sigill;
    sigemptyset(&action.sa_mask);
    sigaction(SIGILL, &action, NULL);
    if (sigsetjmp(refused, 1)) {
      printf("armv6: REV refused with SIGILL\n");
      return 0;
    }
    const unsigned int reversed = rev(0x11223344u);
    printf("armv6: REV ran and gave 0x%08x: the processor is later than ARMv5TE\n", reversed);
    return 1;
  }
  fprintf(stderr, "usage: cpu_probe armv5te|armv6\n");
  return 2;
}
