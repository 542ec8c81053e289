// The desktop window's own controls, apart from the game: fullscreen.
// The pad layer hands every event it takes to window_handle_event before it
// translates it, and calls window_poll once per poll.
#pragma once
#include <SDL.h>

// Acts on a window control (a fullscreen key); true when the event was one,
// and the game then sees nothing for it.
bool window_handle_event(const SDL_Event& event);

// Once per poll, after the video mode is set: applies what the launcher asked
// for at start-up.
void window_poll();
