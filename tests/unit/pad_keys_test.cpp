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
  bool rewritten;  // what pad_translate answers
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
    EXPECT_EQ(pad_translate(&e), c.rewritten);
    expect_translated(c, c.event, e);
  }
}

// The same events through the queue and the layer's poll, with no pads.
TEST(PadKeys, PolledEventsAreTranslatedTheSameWay) {
  Display display(32);
  ASSERT_TRUE(display.screen());
  pad_open();
  for (const TranslateCase& c : translate_cases()) {
    SCOPED_TRACE(testing::Message() << c.name << ", event type " << int(c.event.type) << ", key "
                                    << c.event.key.keysym.sym);
    SDL_Event pushed = c.event;
    ASSERT_EQ(SDL_PushEvent(&pushed), 0);
    SDL_Event e{};
    ASSERT_TRUE(pad_poll_event(&e));
    expect_translated(c, c.event, e);
  }
}
