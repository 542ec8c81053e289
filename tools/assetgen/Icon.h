// The desktop icon: a corner of the game's table seen from above, with a
// bat and the ball, drawn from one resolution-independent description so
// that every size shows the same picture.
#pragma once

#include "Png.h"

// A size x size icon (48 and 256 for the desktop, 192 and 512 for the web
// page) with a transparent surround; edges are smoothed by 6 x 6 samples per
// pixel.
RgbaImage make_icon(int size);
