// The key table both pad layers share: bound keys and quit requests become
// the handheld's button events, exactly as its pad sends them (joystick 0,
// the state byte of the event's type), and nothing else is touched. Runs
// in the desktop build's unit tests and in the handheld's pad tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Display.h"
#include "Events.h"
#include "Pad.h"
#include "PadButtons.h"

namespace {

struct TranslateCase {
  const char* name;
  SDL_Event event;
  bool rewritten;  // what pad::translate answers
  Uint8 type;      // and then the button event's type and button
  Uint8 button;
};

SDL_Event key(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE) {
  SDL_Event e = test_events::key(type, sym);
  e.key.keysym.mod = mod;
  e.key.which = 3;  // a keyboard's number must not become the joystick's
  return e;
}

SDL_Event of_type(Uint8 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

std::vector<TranslateCase> translate_cases() {
  std::vector<TranslateCase> cases;
  for (const pad::KeyBinding& b : pad::kKeyBindings) {
    cases.push_back({"bound key down", key(SDL_KEYDOWN, b.key), true, SDL_JOYBUTTONDOWN, b.button});
    cases.push_back({"bound key up", key(SDL_KEYUP, b.key), true, SDL_JOYBUTTONUP, b.button});
  }
  cases.push_back({"bound key with Shift", key(SDL_KEYDOWN, SDLK_s, KMOD_LSHIFT), true, SDL_JOYBUTTONDOWN,
                   pad::kStickDown});
  cases.push_back({"quit request", of_type(SDL_QUIT), true, SDL_JOYBUTTONDOWN, pad::kStart});
  const SDL_Event untouched[] = {key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYUP, SDLK_x), key(SDL_KEYDOWN, SDLK_KP8),
                                 test_events::joy_button(SDL_JOYBUTTONDOWN, 8), of_type(SDL_ACTIVEEVENT),
                                 of_type(SDL_VIDEOEXPOSE)};
  for (const SDL_Event& e : untouched) cases.push_back({"left alone", e, false, 0, 0});
  return cases;
}

// Checks one translated event against its case.
void expect_translated(const TranslateCase& c, const SDL_Event& original, const SDL_Event& e) {
  if (!c.rewritten) {
    EXPECT_EQ(std::memcmp(&e, &original, sizeof e), 0) << "changed";
    return;
  }
  EXPECT_EQ(e.type, c.type);
  EXPECT_EQ(e.jbutton.type, c.type);
  EXPECT_EQ(e.jbutton.which, 0);
  EXPECT_EQ(e.jbutton.button, c.button);
  EXPECT_EQ(e.jbutton.state, c.type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED);
}

}  // namespace

TEST(PadKeys, TranslateTable) {
  for (const TranslateCase& c : translate_cases()) {
    SCOPED_TRACE(testing::Message() << c.name << ", event type " << int(c.event.type) << ", key "
                                    << c.event.key.keysym.sym);
    SDL_Event e = c.event;
    EXPECT_EQ(pad::translate(&e), c.rewritten);
    expect_translated(c, c.event, e);
  }
}

// The same events through the queue and the layer's poll, with no pads.
TEST(PadKeys, PolledEventsAreTranslatedTheSameWay) {
  Display display(32);
  ASSERT_TRUE(display.screen());
  pad::open();
  for (const TranslateCase& c : translate_cases()) {
    SCOPED_TRACE(testing::Message() << c.name << ", event type " << int(c.event.type) << ", key "
                                    << c.event.key.keysym.sym);
    SDL_Event pushed = c.event;
    ASSERT_EQ(SDL_PushEvent(&pushed), 0);
    SDL_Event e{};
    ASSERT_TRUE(pad::poll_event(&e));
    expect_translated(c, c.event, e);
  }
}

namespace {

std::vector<Uint8> claimed_types;  // of every event the hook was asked about

// Claims F1 and nothing else.
bool claim_f1(const SDL_Event& e) {
  claimed_types.push_back(e.type);
  return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_F1;
}

}  // namespace

// The claim hook sees each queued event as it came, before the key table:
// what it claims is used up, the rest is translated as without it. Opening
// the pads again forgets it.
TEST(PadKeys, TheClaimHookIsAskedFirst) {
  Display display(32);
  ASSERT_TRUE(display.screen());
  pad::open();
  pad::set_claim_hook(claim_f1);
  claimed_types.clear();
  SDL_Event pushed[] = {key(SDL_KEYDOWN, SDLK_F1), key(SDL_KEYDOWN, SDLK_w), key(SDL_KEYUP, SDLK_F1)};
  for (SDL_Event& e : pushed) ASSERT_EQ(SDL_PushEvent(&e), 0);
  SDL_Event e{};
  EXPECT_FALSE(pad::poll_event(&e)) << "F1 down is claimed";
  ASSERT_TRUE(pad::poll_event(&e));
  EXPECT_EQ(e.type, SDL_JOYBUTTONDOWN);
  EXPECT_EQ(e.jbutton.button, pad::kStickUp);
  EXPECT_FALSE(pad::poll_event(&e)) << "F1 up is claimed";
  EXPECT_EQ(claimed_types, (std::vector<Uint8>{SDL_KEYDOWN, SDL_KEYDOWN, SDL_KEYUP}))
      << "the hook sees the key events, not their translations";

  pad::open();
  claimed_types.clear();
  SDL_Event again = key(SDL_KEYDOWN, SDLK_F1);
  ASSERT_EQ(SDL_PushEvent(&again), 0);
  ASSERT_TRUE(pad::poll_event(&e)) << "no hook after pad::open";
  EXPECT_EQ(e.type, SDL_KEYDOWN);
  EXPECT_TRUE(claimed_types.empty());
}
