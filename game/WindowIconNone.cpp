#include "WindowIcon.h"

namespace game {

// The handheld's screen has no window to give an icon.
void set_window_icon() {}

}  // namespace game
