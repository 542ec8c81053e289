// The game's pictures, drawn procedurally. Black (0, 0, 0) is the sprites'
// transparent colour, so sprite pixels keep every channel well clear of it and
// the board, drawn opaque, contains none at all.
#pragma once

#include "Image.h"

// 320 x 240 table seen from above; the ball travels left and right across
// the net, which runs down the middle.
Image make_board();
// Round ball on black.
Image make_ball();
// Upright bat filling its whole image.
Image make_bat();
