#include "Window.h"

bool window_handle_event(const SDL_Event&) { return false; }

void window_poll() {}
