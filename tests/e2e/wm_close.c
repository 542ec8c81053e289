/* Asks a window to close the way a window manager does when its close
 * button is clicked: a WM_PROTOCOLS ClientMessage carrying WM_DELETE_WINDOW.
 *
 *   wm_close WINDOW
 *
 * A window manager sends it only to a window that lists WM_DELETE_WINDOW in
 * its WM_PROTOCOLS property, so the program checks that first and fails
 * (status 1) when the window does not take part in the protocol. Status 2 is
 * a usage or X error.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: wm_close WINDOW\n");
    return 2;
  }
  char* end = NULL;
  Window window = strtoul(argv[1], &end, 0);
  if (!end || *end || !window) {
    fprintf(stderr, "wm_close: bad window id %s\n", argv[1]);
    return 2;
  }
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "wm_close: cannot open the X display\n");
    return 2;
  }
  Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);

  Atom* listed = NULL;
  int count = 0;
  int takes_part = 0;
  if (XGetWMProtocols(dpy, window, &listed, &count)) {
    for (int i = 0; i < count; ++i) takes_part |= listed[i] == delete_window;
    XFree(listed);
  }
  if (!takes_part) {
    fprintf(stderr, "wm_close: window %s does not list WM_DELETE_WINDOW in WM_PROTOCOLS\n", argv[1]);
    XCloseDisplay(dpy);
    return 1;
  }

  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)delete_window;
  event.xclient.data.l[1] = CurrentTime;
  /* An empty event mask delivers the event to the window's own client. */
  if (!XSendEvent(dpy, window, False, NoEventMask, &event)) {
    fprintf(stderr, "wm_close: XSendEvent failed\n");
    XCloseDisplay(dpy);
    return 2;
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return 0;
}
