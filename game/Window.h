// The desktop window's own controls, apart from the game: fullscreen. The pad
// layer hands every event it takes to window_handle_event before it
// translates it; start-up calls window_apply_start_request once the video
// mode is set.
//
// Fullscreen is only ever asked of sdl12-compat, which shows the 320x240
// picture on the whole screen scaled with its aspect kept and black bars,
// and gives the window back at its former size. Classic SDL 1.2 makes
// fullscreen by switching the monitor's video mode, so there the requests
// are ignored.
#pragma once
#include <SDL.h>

// The environment variable the launcher sets to "1" to start fullscreen.
constexpr const char* kFullscreenVariable = "VOLAMO_FULLSCREEN";

// Acts on a window control and claims it: a press of F11, or of Return with
// either Alt key held, toggles fullscreen; their releases are claimed too.
// True when the event was one, and the game then sees nothing for it.
bool window_handle_event(const SDL_Event& event);

// Right after the video mode is set: goes fullscreen when the launcher asked
// for it (kFullscreenVariable is "1") and the display surface is a window.
void window_apply_start_request();

// True when the SDL 1.2 running is sdl12-compat (it reports patch levels
// from 50; classic SDL is 1.2.15): the one runtime fullscreen is asked of,
// and the one whose pads can have SDL 2's game-controller layout.
bool running_on_sdl12_compat();
