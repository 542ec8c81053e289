#pragma once

namespace game {

#if VOLAMO_WINDOW_ICON
// Gives the desktop window the game's icon (compiled into the program, so no
// file is read). Call after SDL_Init and before the video mode is set.
void set_window_icon();
#else
// The handheld's screen has no window to give an icon: does nothing.
inline void set_window_icon() {}
#endif

}  // namespace game
