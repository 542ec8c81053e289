#include "Game.h"
#include "PadComputer.h"

// Arguments have no effect: the game reads its files from the working folder.
int main(int, char**) {
  game::Game volamo;
  pad::computer::watch(&volamo.shown_places());  // VOLAMO_COMPUTER: who the computer plays
  return volamo.run();
}
