// The desktop pads' edges: what the pads hold at each poll, turned into the
// presses and releases the handheld's pad would have sent, one per poll.
// No SDL here: a set of handheld buttons is a mask, bit n for button n.
#pragma once
#include <cstdint>
#include <functional>

namespace pad::desktop {

// One handheld button going down or up.
struct ButtonChange {
  std::uint8_t button;
  bool down;
};

// What one poll hands on.
enum class Handed { kNothing, kChange, kQueued };

class PadEdges {
 public:
  // One poll. `held`: the buttons the pads hold now. `pressed`: those that
  // presses drained since the last poll stood for; one already let go is
  // told as down now and up at a later poll. `take_queued` takes one event
  // from the queue and says whether it is one to hand on. Hands on at most
  // one thing: the next change between `held` and what was told (releases
  // first, lowest button first) into *change, or a queued event. The two
  // take turns, so neither waits behind more than one of the other.
  Handed poll(std::uint32_t held, std::uint32_t pressed, const std::function<bool()>& take_queued,
              ButtonChange* change);

  // The buttons the control table has been told are down.
  std::uint32_t told() const { return told_; }

 private:
  bool next_change(std::uint32_t held, ButtonChange* change);

  std::uint32_t told_ = 0;
  std::uint32_t taps_ = 0;    // pressed and let go between two polls, not yet told down
  bool change_last_ = false;  // the last poll handed on a change: the queue goes first
};

}  // namespace pad::desktop
