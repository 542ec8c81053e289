/* Screenshots of the game's X window and exact pixel checks on them.
 *
 *   frame_probe grab WINDOW OUT.ppm
 *       Copies the window's contents (XGetImage) into a binary PPM file.
 *   frame_probe find FRAME SPRITE[:SX,SY,W,H] [X0,Y0,X1,Y1 [PERCENT]]
 *       Prints "x y" for every placement of the sprite (top-left corner in the
 *       box X0..X1, Y0..Y1, inclusive; default: anywhere, partly off the
 *       frame included) whose opaque pixels all match the frame. Pixels that
 *       fall outside the frame are not compared, but at least PERCENT
 *       (default 50) of the sprite's opaque pixels must be inside it. Exit 0
 *       when one was found.
 *   frame_probe size IMAGE
 *       Prints "width height".
 *   frame_probe diff FRAME BASE [LAYER@X,Y[:SX,SY,W,H]]... [-r X,Y,W,H]
 *       Builds the expected picture - BASE, then each layer's opaque pixels
 *       drawn at (X, Y) in the order given - and compares it with FRAME,
 *       inside the region when one is given. Prints the number of differing
 *       pixels; exit 0 when there are none.
 *
 * All images are binary PPM (P6, maxval 255). A sprite's black pixels
 * (0, 0, 0) are transparent, as in the game. Exit status 2 is a usage or
 * input error, so a script can tell "no match" from "could not look".
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  int w, h;
  unsigned char* rgb; /* w * h * 3 bytes, rows top to bottom */
} Image;

/* A rectangle of an image: x, y, w, h in pixels. */
typedef struct {
  int x, y, w, h;
} Rect;

static void die(const char* what, const char* detail) {
  fprintf(stderr, "frame_probe: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  exit(2);
}

static int read_ppm_number(FILE* f) {
  int c = fgetc(f);
  for (;;) {
    while (c != EOF && isspace(c)) c = fgetc(f);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = fgetc(f);
  }
  if (c == EOF || !isdigit(c)) return -1;
  int n = 0;
  while (c != EOF && isdigit(c)) {
    if (n > 100000) return -1;
    n = n * 10 + (c - '0');
    c = fgetc(f);
  }
  /* One whitespace byte ends the number; after maxval it ends the header. */
  return n;
}

static Image load_ppm(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) die("cannot open", path);
  Image img = {0, 0, NULL};
  if (fgetc(f) != 'P' || fgetc(f) != '6') die("not a binary PPM (P6)", path);
  img.w = read_ppm_number(f);
  img.h = read_ppm_number(f);
  int maxval = read_ppm_number(f);
  if (img.w <= 0 || img.h <= 0 || maxval != 255) die("unsupported PPM header", path);
  size_t size = (size_t)img.w * (size_t)img.h * 3;
  img.rgb = malloc(size);
  if (!img.rgb) die("out of memory", path);
  if (fread(img.rgb, 1, size, f) != size) die("truncated PPM", path);
  fclose(f);
  return img;
}

static void save_ppm(const Image* img, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) die("cannot write", path);
  fprintf(f, "P6\n%d %d\n255\n", img->w, img->h);
  size_t size = (size_t)img->w * (size_t)img->h * 3;
  if (fwrite(img->rgb, 1, size, f) != size || fclose(f) != 0) die("cannot write", path);
}

static const unsigned char* pixel(const Image* img, int x, int y) {
  return img->rgb + ((size_t)y * (size_t)img->w + (size_t)x) * 3;
}

static int is_transparent(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

static int same(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

/* Reports X errors (a window that has gone, say) as an input error. */
static int on_x_error(Display* dpy, XErrorEvent* e) {
  char text[256];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  die("X error", text);
  return 0;
}

/* The position of the lowest set bit of a colour mask and its width, so a
 * channel of any TrueColor visual scales to 0..255. */
static void mask_shape(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

static unsigned char channel(unsigned long value, int shift, int bits) {
  unsigned long max = (1ul << bits) - 1;
  return (unsigned char)((((value >> shift) & max) * 255 + max / 2) / max);
}

static int grab(const char* window_text, const char* out) {
  char* end = NULL;
  unsigned long window = strtoul(window_text, &end, 0);
  if (!end || *end || !window) die("bad window id", window_text);
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) die("cannot open the X display", getenv("DISPLAY"));
  XSetErrorHandler(on_x_error);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, window, &attrs)) die("no such window", window_text);
  if (attrs.map_state != IsViewable) die("window is not viewable", window_text);
  if (attrs.visual->class != TrueColor && attrs.visual->class != DirectColor)
    die("only TrueColor windows are supported", window_text);
  XImage* x = XGetImage(dpy, window, 0, 0, (unsigned)attrs.width, (unsigned)attrs.height, AllPlanes, ZPixmap);
  if (!x) die("XGetImage failed", window_text);
  int rs, rb, gs, gb, bs, bb;
  mask_shape(x->red_mask, &rs, &rb);
  mask_shape(x->green_mask, &gs, &gb);
  mask_shape(x->blue_mask, &bs, &bb);
  if (!rb || !gb || !bb) die("image has no colour masks", window_text);
  Image img = {attrs.width, attrs.height, malloc((size_t)attrs.width * (size_t)attrs.height * 3)};
  if (!img.rgb) die("out of memory", NULL);
  for (int y = 0; y < img.h; ++y) {
    for (int xx = 0; xx < img.w; ++xx) {
      unsigned long v = XGetPixel(x, xx, y);
      unsigned char* p = img.rgb + ((size_t)y * (size_t)img.w + (size_t)xx) * 3;
      p[0] = channel(v, rs, rb);
      p[1] = channel(v, gs, gb);
      p[2] = channel(v, bs, bb);
    }
  }
  XDestroyImage(x);
  XCloseDisplay(dpy);
  save_ppm(&img, out);
  free(img.rgb);
  return 0;
}

/* "path[:sx,sy,w,h]": the whole image or the cell of it named. The path part
 * is copied into `path` (size bytes). */
static Rect parse_cell(const char* spec, char* path, size_t size, Image* img) {
  const char* colon = strrchr(spec, ':');
  size_t len = colon ? (size_t)(colon - spec) : strlen(spec);
  if (len + 1 > size) die("path too long", spec);
  memcpy(path, spec, len);
  path[len] = '\0';
  *img = load_ppm(path);
  Rect cell = {0, 0, img->w, img->h};
  if (colon) {
    if (sscanf(colon + 1, "%d,%d,%d,%d", &cell.x, &cell.y, &cell.w, &cell.h) != 4) die("bad cell", spec);
    if (cell.x < 0 || cell.y < 0 || cell.w <= 0 || cell.h <= 0 || cell.x + cell.w > img->w ||
        cell.y + cell.h > img->h)
      die("cell outside the image", spec);
  }
  return cell;
}

static int find(int argc, char** argv) {
  if (argc < 2 || argc > 4) die("usage: find FRAME SPRITE[:SX,SY,W,H] [X0,Y0,X1,Y1 [PERCENT]]", NULL);
  Image frame = load_ppm(argv[0]);
  char path[4096];
  Image sprite;
  Rect cell = parse_cell(argv[1], path, sizeof path, &sprite);
  int x0 = 1 - cell.w, y0 = 1 - cell.h, x1 = frame.w - 1, y1 = frame.h - 1;
  if (argc >= 3 && sscanf(argv[2], "%d,%d,%d,%d", &x0, &y0, &x1, &y1) != 4) die("bad box", argv[2]);
  int percent = 50;
  if (argc == 4 && (sscanf(argv[3], "%d", &percent) != 1 || percent < 1 || percent > 100))
    die("bad percentage", argv[3]);
  int opaque = 0;
  for (int sy = 0; sy < cell.h; ++sy)
    for (int sx = 0; sx < cell.w; ++sx) opaque += !is_transparent(pixel(&sprite, cell.x + sx, cell.y + sy));
  if (!opaque) die("sprite has no opaque pixel", argv[1]);
  int found = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int inside = 0, ok = 1;
      for (int sy = 0; ok && sy < cell.h; ++sy) {
        int fy = y + sy;
        if (fy < 0 || fy >= frame.h) continue;
        for (int sx = 0; sx < cell.w; ++sx) {
          int fx = x + sx;
          const unsigned char* s = pixel(&sprite, cell.x + sx, cell.y + sy);
          if (fx < 0 || fx >= frame.w || is_transparent(s)) continue;
          if (!same(s, pixel(&frame, fx, fy))) {
            ok = 0;
            break;
          }
          ++inside;
        }
      }
      if (ok && inside > 0 && 100 * inside >= percent * opaque) {
        printf("%d %d\n", x, y);
        found = 1;
      }
    }
  }
  return found ? 0 : 1;
}

static int diff(int argc, char** argv) {
  if (argc < 2) die("usage: diff FRAME BASE [LAYER@X,Y[:SX,SY,W,H]]... [-r X,Y,W,H]", NULL);
  Image frame = load_ppm(argv[0]);
  Image expected = load_ppm(argv[1]);
  if (frame.w != expected.w || frame.h != expected.h) {
    printf("size %dx%d, expected %dx%d\n", frame.w, frame.h, expected.w, expected.h);
    return 1;
  }
  Rect region = {0, 0, frame.w, frame.h};
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "-r") == 0) {
      if (++i >= argc || sscanf(argv[i], "%d,%d,%d,%d", &region.x, &region.y, &region.w, &region.h) != 4)
        die("bad region after -r", NULL);
      continue;
    }
    /* LAYER@X,Y[:cell]: split at the last '@'. */
    char* at = strrchr(argv[i], '@');
    if (!at) die("layer needs @X,Y", argv[i]);
    *at = '\0';
    int x, y;
    char rest[4200];
    const char* cellspec = strchr(at + 1, ':');
    if (sscanf(at + 1, "%d,%d", &x, &y) != 2) die("bad layer position", at + 1);
    snprintf(rest, sizeof rest, "%s%s", argv[i], cellspec ? cellspec : "");
    char path[4096];
    Image layer;
    Rect cell = parse_cell(rest, path, sizeof path, &layer);
    for (int sy = 0; sy < cell.h; ++sy) {
      for (int sx = 0; sx < cell.w; ++sx) {
        int ex = x + sx, ey = y + sy;
        const unsigned char* s = pixel(&layer, cell.x + sx, cell.y + sy);
        if (ex < 0 || ey < 0 || ex >= expected.w || ey >= expected.h || is_transparent(s)) continue;
        memcpy(expected.rgb + ((size_t)ey * (size_t)expected.w + (size_t)ex) * 3, s, 3);
      }
    }
    free(layer.rgb);
  }
  long differing = 0;
  int bx0 = frame.w, by0 = frame.h, bx1 = -1, by1 = -1;
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = region.x; x < region.x + region.w; ++x) {
      if (x < 0 || y < 0 || x >= frame.w || y >= frame.h) continue;
      if (same(pixel(&frame, x, y), pixel(&expected, x, y))) continue;
      ++differing;
      if (x < bx0) bx0 = x;
      if (y < by0) by0 = y;
      if (x > bx1) bx1 = x;
      if (y > by1) by1 = y;
    }
  }
  if (differing)
    printf("%ld pixels differ, within x %d..%d, y %d..%d\n", differing, bx0, bx1, by0, by1);
  else
    printf("0 pixels differ\n");
  return differing ? 1 : 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "grab") == 0) return grab(argv[2], argv[3]);
  if (argc >= 2 && strcmp(argv[1], "find") == 0) return find(argc - 2, argv + 2);
  if (argc >= 2 && strcmp(argv[1], "diff") == 0) return diff(argc - 2, argv + 2);
  if (argc == 3 && strcmp(argv[1], "size") == 0) {
    Image img = load_ppm(argv[2]);
    printf("%d %d\n", img.w, img.h);
    return 0;
  }
  fprintf(stderr,
          "usage: frame_probe grab WINDOW OUT.ppm\n"
          "       frame_probe find FRAME SPRITE[:SX,SY,W,H] [X0,Y0,X1,Y1 [PERCENT]]\n"
          "       frame_probe diff FRAME BASE [LAYER@X,Y[:SX,SY,W,H]]... [-r X,Y,W,H]\n"
          "       frame_probe size IMAGE\n");
  return 2;
}
