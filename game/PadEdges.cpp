#include "PadEdges.h"

namespace pad::desktop {

Handed PadEdges::poll(std::uint32_t held, std::uint32_t pressed,
                      const std::function<bool()>& take_queued, ButtonChange* change) {
  // A press already let go (inside one pass, or during the pause after a
  // point) is held until it has been told down.
  taps_ |= pressed & ~held & ~told_;
  const std::uint32_t wanted = held | taps_;
  const bool queue_first = change_last_;
  change_last_ = false;
  bool changed = false;
  if (!queue_first) changed = next_change(wanted, change);
  if (!changed && take_queued()) return Handed::kQueued;
  if (!changed && queue_first) changed = next_change(wanted, change);
  taps_ &= ~told_;  // a tap once told down is released like any other
  change_last_ = changed;
  return changed ? Handed::kChange : Handed::kNothing;
}

bool PadEdges::next_change(std::uint32_t wanted, ButtonChange* change) {
  const std::uint32_t released = told_ & ~wanted;
  const std::uint32_t pressed = wanted & ~told_;
  const std::uint32_t changes = released ? released : pressed;
  if (!changes) return false;
  std::uint8_t button = 0;
  while (!(changes >> button & 1u)) ++button;
  *change = {button, released == 0};
  told_ ^= std::uint32_t{1} << button;
  return true;
}

}  // namespace pad::desktop
