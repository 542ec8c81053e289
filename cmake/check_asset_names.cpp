// A check that compiles to nothing: the build stops here when the files the
// game opens (its constants in Game.h) are not the build's list of them
// (VOLAMO_ASSETS in cmake/Assets.cmake, as AssetList.h), which installs,
// preloads and tests those files. The order of either does not matter.
#include <cstddef>

#include "AssetList.h"
#include "Game.h"

namespace {

constexpr const char* kOpened[] = {game::kBoardFile, game::kBallFile, game::kBatFile, game::kGlyphFile,
                                   game::kWidthFile};
constexpr const char* kListed[] = {VOLAMO_ASSET_LIST};

constexpr bool same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

template <std::size_t N>
constexpr std::size_t count_of(const char* name, const char* const (&names)[N]) {
  std::size_t found = 0;
  for (const char* n : names) found += same(n, name) ? 1 : 0;
  return found;
}

// Each name once in each list, and the two lists of one length.
constexpr bool same_names() {
  if (sizeof kOpened != sizeof kListed) return false;
  for (const char* name : kOpened)
    if (count_of(name, kOpened) != 1 || count_of(name, kListed) != 1) return false;
  return true;
}

static_assert(same_names(),
              "the game's files in game/Game.h and VOLAMO_ASSETS in cmake/Assets.cmake differ: "
              "change both together");

}  // namespace
