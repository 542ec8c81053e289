/* Stand-in gamepads for the end-to-end tests, loaded into the game with
 * LD_PRELOAD. This machine has no input devices, so the pads are made just
 * before the game's SDL_Init runs:
 *   - on sdl12-compat: SDL 2 virtual game controllers in the same SDL 2 the
 *     runtime uses (it numbers its joysticks when its joystick subsystem
 *     starts, so the pads must exist before that);
 *   - on classic SDL 1.2: raw-mode ptys that SDL reads as old-style Linux
 *     joysticks (struct js_event), 4 axes, 1 hat (js axes 4 and 5) and 12
 *     buttons, with the joystick ioctls answered here.
 *
 * Environment: VOLAMO_VPADS (number of pads, 1 or 2) and VOLAMO_VPAD_COMMANDS
 * (a fifo). A thread reads one command per line from the fifo:
 *   button P N 0|1    raw button N of pad P up or down
 *   axis P N VALUE    axis N of pad P (-32768..32767; negative is up)
 *   dpad P up|down|centre
 *   flood P MS        floods the game with pad P's axis events for MS
 *                     milliseconds, the sticks never leaving their dead zones
 *   unplug P          the pad goes away (SDL 2 detaches it; the pty closes)
 * Button numbers are the game-controller ones on sdl12-compat; D-pad up and
 * down are buttons 11 and 12 there and hat 0 on classic.
 *
 * The thread only queues the commands. The pads change on the game's own
 * thread, as a real pad's changes reach SDL there: at the start of each
 * SDL_PumpEvents and SDL_PollEvent the game calls, just before the runtime
 * reads its joysticks. Each call applies the queued commands in order up to
 * the first one that would change an input this call already changed, so
 * every state a script sets is there for at least one read (a press and its
 * release that come in together are read as two states, not lost). The
 * pty pads' bytes are waited for until the game's side of the pty can read
 * them, so the read right after sees them.
 */
#define _GNU_SOURCE
#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#define MAX_PADS 2
#define PAD_NAME "Volamo test pad"
#define CLASSIC_AXES 4 /* then js axes 4 (x) and 5 (y) are hat 0 */
#define CLASSIC_BUTTONS 12
#define CLASSIC_HAT_Y (CLASSIC_AXES + 1)
#define PTY_INPUT_MAX 4096 /* bytes a pty's reading side holds before the rest waits */

static int pad_count;

/* sdl12-compat: the SDL 2 functions, looked up in the runtime's own copy. */
static struct {
  int (*InitSubSystem)(Uint32);
  SDL_bool (*SetHint)(const char*, const char*);
  int (*AttachVirtualEx)(const SDL_VirtualJoystickDesc*);
  int (*DetachVirtual)(int);
  SDL_Joystick* (*Open)(int);
  SDL_JoystickID (*InstanceID)(SDL_Joystick*);
  int (*NumJoysticks)(void);
  SDL_JoystickID (*DeviceInstanceID)(int);
  int (*SetAxis)(SDL_Joystick*, int, Sint16);
  int (*SetButton)(SDL_Joystick*, int, Uint8);
  const char* (*GetError)(void);
} sdl2;
static SDL_Joystick* virtual_pads[MAX_PADS];

/* classic: the master side of each pad's pty, a reading descriptor of its
 * slave (to see when written bytes have arrived) and the slave's device. */
static int masters[MAX_PADS] = {-1, -1};
static int slave_fds[MAX_PADS] = {-1, -1};
static dev_t slaves[MAX_PADS];

static void die(const char* what, const char* detail) {
  fprintf(stderr, "vpad: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(3);
}

static void sleep_us(long us) {
  struct timespec t = {us / 1000000, (us % 1000000) * 1000};
  nanosleep(&t, NULL);
}

static long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

static void* sdl2_symbol(void* lib, const char* name) {
  void* f = dlsym(lib, name);
  if (!f) die("SDL 2 lacks", name);
  return f;
}

static void make_virtual_pads(void* lib) {
  *(void**)&sdl2.InitSubSystem = sdl2_symbol(lib, "SDL_InitSubSystem");
  *(void**)&sdl2.SetHint = sdl2_symbol(lib, "SDL_SetHint");
  *(void**)&sdl2.AttachVirtualEx = sdl2_symbol(lib, "SDL_JoystickAttachVirtualEx");
  *(void**)&sdl2.DetachVirtual = sdl2_symbol(lib, "SDL_JoystickDetachVirtual");
  *(void**)&sdl2.Open = sdl2_symbol(lib, "SDL_JoystickOpen");
  *(void**)&sdl2.InstanceID = sdl2_symbol(lib, "SDL_JoystickInstanceID");
  *(void**)&sdl2.NumJoysticks = sdl2_symbol(lib, "SDL_NumJoysticks");
  *(void**)&sdl2.DeviceInstanceID = sdl2_symbol(lib, "SDL_JoystickGetDeviceInstanceID");
  *(void**)&sdl2.SetAxis = sdl2_symbol(lib, "SDL_JoystickSetVirtualAxis");
  *(void**)&sdl2.SetButton = sdl2_symbol(lib, "SDL_JoystickSetVirtualButton");
  *(void**)&sdl2.GetError = sdl2_symbol(lib, "SDL_GetError");
  /* Without a focused window (the dummy video driver) SDL 2 drops pad events. */
  sdl2.SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (sdl2.InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
    die("cannot start SDL 2's joysticks", sdl2.GetError());
  for (int p = 0; p < pad_count; ++p) {
    SDL_VirtualJoystickDesc desc;
    memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = 15; /* A B X Y Back Guide Start LS RS LB RB Up Down Left Right */
    desc.name = PAD_NAME;
    const int index = sdl2.AttachVirtualEx(&desc);
    if (index < 0) die("cannot attach a virtual pad", sdl2.GetError());
    virtual_pads[p] = sdl2.Open(index);
    if (!virtual_pads[p]) die("cannot open the virtual pad", sdl2.GetError());
  }
}

static void make_pty_pads(void) {
  static char devices[MAX_PADS * 64];
  devices[0] = '\0';
  for (int p = 0; p < pad_count; ++p) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) die("no pty", strerror(errno));
    const char* name = ptsname(master);
    const int slave = name ? open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK) : -1;
    struct termios raw;
    if (slave < 0 || tcgetattr(slave, &raw) != 0) die("cannot open the pty's slave", name);
    cfmakeraw(&raw);
    struct stat st;
    if (tcsetattr(slave, TCSANOW, &raw) != 0 || fstat(slave, &st) != 0) die("cannot set up", name);
    masters[p] = master;
    slave_fds[p] = slave;
    slaves[p] = st.st_rdev;
    if (p > 0) strcat(devices, ":");
    strcat(devices, name);
  }
  setenv("SDL_JOYSTICK_DEVICE", devices, 1);
  setenv("SDL_LINUX_JOYSTICK", "'" PAD_NAME "' 4 1 0", 1);
}

static int classic_pad_of(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  for (int p = 0; p < pad_count; ++p)
    if (masters[p] >= 0 && st.st_rdev == slaves[p]) return p;
  return -1;
}

/* The joystick driver's answers for the pty pads; everything else as usual. */
int ioctl(int fd, unsigned long request, ...) {
  static int (*real)(int, unsigned long, ...);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "ioctl");
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (classic_pad_of(fd) >= 0) {
    if (request == JSIOCGAXES) {
      *(unsigned char*)arg = CLASSIC_AXES + 2;
      return 0;
    }
    if (request == JSIOCGBUTTONS) {
      *(unsigned char*)arg = CLASSIC_BUTTONS;
      return 0;
    }
    if ((request & ~((unsigned long)_IOC_SIZEMASK << _IOC_SIZESHIFT)) == JSIOCGNAME(0)) {
      const size_t size = _IOC_SIZE(request);
      if (size == 0) return 0;
      strncpy(arg, PAD_NAME, size - 1);
      ((char*)arg)[size - 1] = '\0';
      return (int)strlen(arg);
    }
  }
  return real(fd, request, arg);
}

/* Bytes the game's side of pad p's pty can read now. */
static int pty_unread(int p) {
  int n = 0;
  if (slave_fds[p] < 0 || ioctl(slave_fds[p], FIONREAD, &n) != 0) return 0;
  return n;
}

/* Writes `count` js_events to pad p's pty and waits until the game's side
 * can read them (the pty hands bytes on through a kernel worker). */
static void js_write(int p, const struct js_event* events, int count) {
  if (masters[p] < 0) return;
  const int before = pty_unread(p);
  const size_t size = (size_t)count * sizeof *events;
  if (write(masters[p], events, size) != (ssize_t)size) die("cannot write to a pty pad", strerror(errno));
  const long expected = before + (long)size < PTY_INPUT_MAX ? before + (long)size : PTY_INPUT_MAX;
  for (const long end = now_ms() + 2000; pty_unread(p) < expected && now_ms() < end;) sleep_us(50);
}

static void js_event_of(struct js_event* e, unsigned char type, int number, int value) {
  e->time = (unsigned)now_ms();
  e->value = (short)value;
  e->type = type;
  e->number = (unsigned char)number;
}

static void set_button(int p, int n, int down) {
  if (virtual_pads[p]) {
    sdl2.SetButton(virtual_pads[p], n, (Uint8)down);
  } else {
    struct js_event e;
    js_event_of(&e, JS_EVENT_BUTTON, n, down);
    js_write(p, &e, 1);
  }
}

static void set_axis(int p, int n, int value) {
  if (virtual_pads[p]) {
    sdl2.SetAxis(virtual_pads[p], n, (Sint16)value);
  } else {
    struct js_event e;
    js_event_of(&e, JS_EVENT_AXIS, n, value);
    js_write(p, &e, 1);
  }
}

static void set_dpad(int p, int dir) { /* -1 up, 0 centre, 1 down */
  if (virtual_pads[p]) {
    set_button(p, SDL_CONTROLLER_BUTTON_DPAD_UP, dir < 0);
    set_button(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN, dir > 0);
  } else {
    set_axis(p, CLASSIC_HAT_Y, dir * 32767);
  }
}

/* One step of a flood, made at every read while it lasts. */
static void flood_step(int p, int step) {
  if (virtual_pads[p]) {
    /* SDL 2 reads a virtual pad's state at each pump and sends an event for
     * each axis that changed: change all six, inside the game's dead zone
     * (8000), at every read. */
    const int v = (step % 2 ? 1 : -1) * (1000 + step % 5000);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) set_axis(p, a, a % 2 ? v : -v);
  } else {
    /* A burst larger than SDL 1.2's event queue (128) at every read. */
    struct js_event burst[200];
    for (int k = 0; k < 200; ++k) js_event_of(&burst[k], JS_EVENT_AXIS, 0, (k & 1) ? 30000 : -30000);
    js_write(p, burst, 200);
  }
}

static void unplug(int p) {
  if (virtual_pads[p]) {
    const SDL_JoystickID id = sdl2.InstanceID(virtual_pads[p]);
    for (int i = 0; i < sdl2.NumJoysticks(); ++i)
      if (sdl2.DeviceInstanceID(i) == id && sdl2.DetachVirtual(i) != 0) die("cannot detach", sdl2.GetError());
    virtual_pads[p] = NULL;
  } else if (masters[p] >= 0) {
    close(masters[p]);
    close(slave_fds[p]);
    masters[p] = -1;
    slave_fds[p] = -1;
  }
}

/* A command from the fifo, waiting for the game's thread. */
enum kind { BUTTON, AXIS, DPAD, FLOOD, UNPLUG };
struct command {
  enum kind kind;
  int pad, number, value;
  struct command* next;
};

static pthread_mutex_t queue_lock = PTHREAD_MUTEX_INITIALIZER;
static struct command *queue_head, *queue_tail;

/* Pads flooding until their end time (ms, 0 for none), and their step counts. */
static long flood_end[MAX_PADS];
static int flood_steps[MAX_PADS];

static void queue_command(enum kind kind, int pad, int number, int value) {
  struct command* c = calloc(1, sizeof *c);
  if (!c) die("out of memory", NULL);
  *c = (struct command){kind, pad, number, value, NULL};
  pthread_mutex_lock(&queue_lock);
  if (queue_tail) queue_tail->next = c;
  else queue_head = c;
  queue_tail = c;
  pthread_mutex_unlock(&queue_lock);
}

/* The input a command changes, as one number; a flood or an unplug changes
 * them all. Two commands that change the same input never share a read. */
#define ALL_INPUTS (-1)
static int input_of(const struct command* c) {
  switch (c->kind) {
    case BUTTON: return (c->pad * 3 + 0) * 256 + c->number;
    case AXIS: return (c->pad * 3 + 1) * 256 + c->number;
    case DPAD: return (c->pad * 3 + 2) * 256; /* the D-pad's buttons or hat axis */
    default: return ALL_INPUTS;
  }
}

static void apply(const struct command* c) {
  switch (c->kind) {
    case BUTTON: set_button(c->pad, c->number, c->value); break;
    case AXIS: set_axis(c->pad, c->number, c->value); break;
    case DPAD: set_dpad(c->pad, c->value); break;
    case FLOOD: flood_end[c->pad] = now_ms() + c->number; break;
    case UNPLUG: unplug(c->pad); break;
  }
}

/* Runs on the game's thread before each read of the pads (see the top). */
static void apply_queued(void) {
  enum { BATCH = 64 };
  int changed[BATCH], n = 0;
  for (;;) {
    pthread_mutex_lock(&queue_lock);
    struct command* c = queue_head;
    int clash = !c || n == BATCH;
    if (c) {
      const int input = input_of(c);
      for (int i = 0; i < n && !clash; ++i) clash = input == changed[i] || input == ALL_INPUTS || changed[i] == ALL_INPUTS;
      if (!clash) {
        changed[n++] = input;
        queue_head = c->next;
        if (!queue_head) queue_tail = NULL;
      }
    }
    pthread_mutex_unlock(&queue_lock);
    if (clash) break;
    apply(c);
    free(c);
  }
  for (int p = 0; p < pad_count; ++p)
    if (flood_end[p] && now_ms() < flood_end[p]) flood_step(p, flood_steps[p]++);
}

static void* command_loop(void* path) {
  FILE* in = fopen(path, "r");
  if (!in) die("cannot open the command fifo", path);
  char line[128], word[16];
  while (fgets(line, sizeof line, in)) {
    int p = 0, n = 0, v = 0;
    if (sscanf(line, "button %d %d %d", &p, &n, &v) == 3 && p >= 0 && p < pad_count) queue_command(BUTTON, p, n, v);
    else if (sscanf(line, "axis %d %d %d", &p, &n, &v) == 3 && p >= 0 && p < pad_count) queue_command(AXIS, p, n, v);
    else if (sscanf(line, "dpad %d %15s", &p, word) == 2 && p >= 0 && p < pad_count)
      queue_command(DPAD, p, 0, strcmp(word, "up") == 0 ? -1 : strcmp(word, "down") == 0 ? 1 : 0);
    else if (sscanf(line, "flood %d %d", &p, &n) == 2 && p >= 0 && p < pad_count) queue_command(FLOOD, p, n, 0);
    else if (sscanf(line, "unplug %d", &p) == 1 && p >= 0 && p < pad_count) queue_command(UNPLUG, p, 0, 0);
    else fprintf(stderr, "vpad: cannot do '%s'\n", line);
  }
  fclose(in);
  return NULL;
}

/* SDL 1.2's SDL_Init: the pads first, then the runtime's own start. */
int SDL_Init(Uint32 flags) {
  static int (*real)(Uint32);
  static int made;
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_Init");
  if (!real) die("no SDL_Init after this library", NULL);
  if (!made) {
    made = 1;
    const char* count = getenv("VOLAMO_VPADS");
    const char* commands = getenv("VOLAMO_VPAD_COMMANDS");
    pad_count = count ? atoi(count) : 0;
    if (pad_count < 1 || pad_count > MAX_PADS || !commands) die("set VOLAMO_VPADS (1 or 2) and VOLAMO_VPAD_COMMANDS", NULL);
    void* sdl2_lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl2_lib) make_virtual_pads(sdl2_lib);
    else make_pty_pads();
    pthread_t thread;
    if (pthread_create(&thread, NULL, command_loop, (void*)commands) != 0) die("no command thread", NULL);
    pthread_detach(thread);
  }
  return real(flags);
}

/* The game's reads of its pads: SDL 1.2's event pump, on its own or inside
 * SDL_PollEvent. A pump the runtime makes inside SDL_PollEvent applies
 * nothing more, so what the outer call applied is what it reads. */
static int inside_sdl;

void SDL_PumpEvents(void) {
  static void (*real)(void);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_PumpEvents");
  if (!real) die("no SDL_PumpEvents after this library", NULL);
  if (!inside_sdl) apply_queued();
  ++inside_sdl;
  real();
  --inside_sdl;
}

/* The game's event is SDL 1.2's, not the SDL 2 type these headers name:
 * only the pointer is passed on. */
int SDL_PollEvent(SDL_Event* event) {
  static int (*real)(SDL_Event*);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_PollEvent");
  if (!real) die("no SDL_PollEvent after this library", NULL);
  if (!inside_sdl) apply_queued();
  ++inside_sdl;
  const int result = real(event);
  --inside_sdl;
  return result;
}
