#pragma once

namespace game {

// Gives the desktop window the game's icon (compiled into the program, so no
// file is read). Call after SDL_Init and before the video mode is set. The
// handheld's build, which has no window, does nothing here.
void set_window_icon();

}  // namespace game
