// The desktop window's own controls, apart from the game: fullscreen. The
// window layer and the pad layer know nothing of each other: the game gives
// window::handle_event to the pad layer as its claim hook, so every event
// the pad layer takes from SDL's queue is offered here before it is
// translated; start-up calls window::apply_start_request once the video
// mode is set.
//
// Fullscreen is only ever asked of sdl12-compat, which shows the 320x240
// picture on the whole screen scaled with its aspect kept and black bars,
// and gives the window back at its former size. Classic SDL 1.2 makes
// fullscreen by switching the monitor's video mode, so there the requests
// are ignored (Runtime.h tells the two apart).
#pragma once
#include <SDL.h>

namespace window {

// The environment variable the launcher sets to "1" to start fullscreen.
constexpr const char* kFullscreenVariable = "VOLAMO_FULLSCREEN";

// Acts on a window control and claims it: a press of F11, or of Return with
// either Alt key held, toggles fullscreen; their releases are claimed too.
// True when the event was one, and the game then sees nothing for it.
bool handle_event(const SDL_Event& event);

// Right after the video mode is set: goes fullscreen when the launcher asked
// for it (kFullscreenVariable is "1") and the display surface is a window.
// Nothing when no video mode is set.
void apply_start_request();

}  // namespace window
