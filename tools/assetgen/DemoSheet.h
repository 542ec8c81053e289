// A multi-frame sprite sheet for the engine's example program: 8 frames of
// 32 x 32 pixels in a grid of 4 columns and 2 rows, black transparent.
//   frames 0-3: a spinning disc, its stripe turned 45 degrees per frame (looping);
//   frames 4-5: a flash that grows (played a few times over the spin);
//   frames 6-7: a burst ring that spreads (played once, then the sprite is gone).
// The 4 x 4 pixels at the centre of every frame (x and y 14..17) have a
// colour of their own, different in each frame, so a program can tell from
// one pixel of the screen which frame was drawn.
#pragma once

#include "Image.h"

constexpr int kDemoFrame = 32;  // frame width and height, pixels
constexpr int kDemoColumns = 4;
constexpr int kDemoRows = 2;

Image make_demo_sheet();
