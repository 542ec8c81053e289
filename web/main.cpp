#include "Game.h"

// Arguments have no effect: the game reads its files from the working folder.
int main(int, char**) {
  game::Game volamo;
  return volamo.run();
}
