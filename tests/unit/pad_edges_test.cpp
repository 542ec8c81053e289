// The desktop pads' edges, as a table of polls: what the pads hold and what
// drained presses stood for at each poll, what waits in the queue, and what
// the poll hands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PadEdges.h"

namespace {

using pad::desktop::ButtonChange;
using pad::desktop::Handed;
using pad::desktop::PadEdges;

// Drives PadEdges::poll by hand, with no SDL and no real pads: bit masks stand for the pads and a
// string of letters for the event queue. Each table row is a sequence, since what a poll hands on
// depends on what earlier polls told and on whose turn it is. PollTable plays every row on a fresh
// PadEdges and compares each result as text; the last test checks told() directly. Masks come from
// b(), which shifts an unsigned 32-bit one, so buttons 0 to 31 are valid.
constexpr std::uint32_t b(int button) { return std::uint32_t{1} << button; }

struct Poll {
  // The level at this poll, not a change: a button that stays down must be repeated in each
  // following poll, or the row releases it.
  std::uint32_t held;
  std::uint32_t pressed;
  const char* arrives;  // queued before this poll: 'k' one to hand on, 'w' one the window uses up
  const char* handed;   // "down 4", "up 4", "queued" or "-"
};

struct EdgeCase {
  const char* name;
  std::vector<Poll> polls;
};

// The order of polls within a row matters. In the used-up event row, poll 0 tells "down 4" and
// leaves "wk" queued; poll 1 takes 'w', gets false and tells "down 8" in the same poll; poll 2
// hands on 'k'.
const EdgeCase kCases[] = {
    {"nothing held, nothing queued", {{0, 0, "", "-"}, {0, 0, "", "-"}}},
    {"a held button is told once, and its release",
     {{b(4), 0, "", "down 4"}, {b(4), 0, "", "-"}, {b(4), 0, "", "-"}, {0, 0, "", "up 4"}, {0, 0, "", "-"}}},
    {"several at once: lowest first, one per poll",
     {{b(14) | b(0) | b(8), 0, "", "down 0"}, {b(14) | b(0) | b(8), 0, "", "down 8"},
      {b(14) | b(0) | b(8), 0, "", "down 14"}, {b(14) | b(0) | b(8), 0, "", "-"}}},
    {"releases before presses, even of lower buttons",
     {{b(8), 0, "", "down 8"}, {b(0) | b(15), 0, "", "up 8"}, {b(0) | b(15), 0, "", "down 0"},
      {b(0) | b(15), 0, "", "down 15"}}},
    {"buttons up to 31", {{b(31), 0, "", "down 31"}, {0, 0, "", "up 31"}}},
    {"a press over before the read: down now, up at the next poll",
     {{0, b(8), "", "down 8"}, {0, 0, "", "up 8"}, {0, 0, "", "-"}}},
    {"a press still held when read: one press, not a tap",
     {{b(4), b(4), "", "down 4"}, {b(4), 0, "", "-"}, {b(4), 0, "", "-"}, {0, 0, "", "up 4"}}},
    {"a press of a button told down and let go again: released at once",
     {{b(4), 0, "", "down 4"}, {0, b(4), "", "up 4"}, {0, 0, "", "-"}}},
    {"two taps in one poll: each told down and up, in turn",
     {{0, b(14) | b(0), "", "down 0"}, {0, 0, "", "up 0"}, {0, 0, "", "down 14"}, {0, 0, "", "up 14"},
      {0, 0, "", "-"}}},
    {"a tap beside a held button",
     {{b(4), b(8), "", "down 4"}, {b(4), 0, "", "down 8"}, {b(4), 0, "", "up 8"}}},
    {"a tap while other changes wait keeps its place",
     {{b(0) | b(4), 0, "", "down 0"}, {b(0) | b(4), b(8), "", "down 4"}, {b(0) | b(4), 0, "", "down 8"},
      {b(0) | b(4), 0, "", "up 8"}}},
    {"queued events alone, one per poll", {{0, 0, "kk", "queued"}, {0, 0, "", "queued"}, {0, 0, "", "-"}}},
    {"pads and queue take turns, pads first",
     {{b(4) | b(8), 0, "kk", "down 4"}, {b(4) | b(8), 0, "", "queued"}, {b(4) | b(8), 0, "", "down 8"},
      {b(4) | b(8), 0, "", "queued"}, {b(4) | b(8), 0, "", "-"}}},
    {"after a queued event the pads go first again",
     {{0, 0, "k", "queued"}, {b(4), 0, "k", "down 4"}, {b(4), 0, "", "queued"}}},
    {"with nothing to tell, the queue never waits",
     {{b(4), 0, "", "down 4"}, {b(4), 0, "kk", "queued"}, {b(4), 0, "", "queued"}, {b(4), 0, "", "-"}}},
    {"an event the window used up is the queue's turn, and the change follows at once",
     {{b(4) | b(8), 0, "wk", "down 4"}, {b(4) | b(8), 0, "", "down 8"}, {b(4) | b(8), 0, "", "queued"}}},
    {"a used-up event on the pads' turn hands nothing", {{0, 0, "w", "-"}, {0, 0, "k", "queued"}}},
};

std::string describe(Handed handed, const ButtonChange& change) {
  switch (handed) {
    // `change` is read only here, so what it holds after the other results does not matter.
    case Handed::kChange: return (change.down ? "down " : "up ") + std::to_string(change.button);
    case Handed::kQueued: return "queued";
    case Handed::kNothing: break;
  }
  return "-";
}

TEST(PadEdges, PollTable) {
  for (const EdgeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PadEdges edges;
    std::string queue;
    for (size_t i = 0; i < c.polls.size(); ++i) {
      const Poll& p = c.polls[i];
      // Events not yet taken stay for later polls, so "kk" on one poll can feed two.
      queue += p.arrives;
      int takes = 0;
      const auto take = [&queue, &takes] {
        ++takes;
        if (queue.empty()) return false;
        const char head = queue[0];
        queue.erase(0, 1);
        // False means either an empty queue or a used-up event; only the second has shortened the
        // queue.
        return head == 'k';
      };
      // No row uses button 99, so a change reported without being filled in shows up as "up 99".
      ButtonChange change{99, false};
      const Handed handed = edges.poll(p.held, p.pressed, take, &change);
      EXPECT_EQ(describe(handed, change), p.handed) << "poll " << i;
      // Calls that find the queue empty count too.
      EXPECT_LE(takes, 1) << "poll " << i << " took more than one queued event";
    }
  }
}

// What has been told down is what the control table holds: after any run
// of polls that ends with nothing held and nothing queued, nothing.
TEST(PadEdges, ToldFollowsWhatWasHandedOn) {
  PadEdges edges;
  const auto no_queue = [] { return false; };
  ButtonChange change{};
  edges.poll(b(4) | b(14), b(8), no_queue, &change);
  EXPECT_EQ(edges.told(), b(4));
  // By the table's order these three polls give "down 8", "up 8" and "down 14", which leaves 4 and
  // 14 told.
  for (int i = 0; i < 3; ++i) edges.poll(b(4) | b(14), 0, no_queue, &change);
  EXPECT_EQ(edges.told(), b(4) | b(14)) << "the tap was told down and up";
  // Two releases need two polls; the other two must change nothing.
  for (int i = 0; i < 4; ++i) edges.poll(0, 0, no_queue, &change);
  EXPECT_EQ(edges.told(), 0u);
}

}  // namespace
