// What the last picture showed of the ball and the bats, for input sources
// that play from the picture as a person does (the computer player, the web
// page's touch zones). Read-only to them; the game writes it.
#pragma once
#include <SDL.h>

namespace game {

// Screen pixels, where each sprite was drawn before clipping to the screen;
// all 0 when it was not drawn.
struct ShownPlaces {
  SDL_Rect ball{0, 0, 0, 0};
  SDL_Rect left_bat{0, 0, 0, 0};
  SDL_Rect right_bat{0, 0, 0, 0};
};

}  // namespace game
