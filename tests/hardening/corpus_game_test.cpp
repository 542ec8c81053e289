// Every image of the BMP Suite corpus in the place of each of the game's five
// files in turn, the other four being the real assets, at every display
// depth. When the file is one SDL's loader reads (or it stands in for the
// width table, which any file can), the game starts and plays: bats held,
// points on both sides, the ball against both bats, then Start; a
// questionable or bad file may be refused even then. Otherwise the game ends
// with status 1 and exactly one line on standard error that names the file,
// and SDL is shut down again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "Corpus.h"
#include "Display.h"
#include "Events.h"
#include "Game.h"
#include "PadButtons.h"
#include "TestClock.h"
#include "WorkingDirectory.h"
#include "ZKFont.h"

namespace fs = std::filesystem;

namespace {

const fs::path& kCorpus = corpus::kDir;
const fs::path kAssets = VOLAMO_ASSETS_DIR;
constexpr const char* kGameFiles[] = {game::kBoardFile, game::kBallFile, game::kBatFile,
                                      game::kGlyphFile, game::kWidthFile};


// Collects what is written to file descriptor 2 while it lives.
class StderrCapture {
 public:
  StderrCapture() : path_(temp_dir() + "/stderr.txt") {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

SDL_Event button(Uint8 type, Uint8 number) { return test_events::joy_button(type, number); }

class CorpusAsGameFile : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(start_dir_.path().empty());
    test_clock::set(1000);
    corpus_file_ = kCorpus / GetParam();
    folder_ = temp_dir() + "/game-" + corpus::test_name(GetParam());
  }

  // A working folder holding the real assets, with the corpus file as `role`.
  void enter_folder_with(const std::string& role) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    ASSERT_TRUE(fs::create_directories(folder_));
    for (const char* file : kGameFiles) {
      const fs::path target = file == role ? corpus_file_ : kAssets / file;
      ASSERT_EQ(symlink(target.c_str(), (folder_ + "/" + file).c_str()), 0) << target;
    }
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }

  // Plays a little with every rule in reach: both bats held, the ball out on
  // each side (two serves), against each bat, then Start.
  static void play(game::Game& g) {
    SDL_Event e = button(SDL_JOYBUTTONDOWN, pad::kStickDown);
    SDL_PushEvent(&e);
    e = button(SDL_JOYBUTTONDOWN, pad::kX);
    SDL_PushEvent(&e);
    for (int i = 0; i < 30; ++i) g.pass();
    ZKSprite* ball = g.ball();
    const struct { float x, y, vx; } placements[] = {
        {0, 50, -4.3f}, {318, 50, 4.3f}, {280, 110, 4.3f}, {40, 110, -4.3f}, {150, 238, 4.3f}};
    for (const auto& p : placements) {
      ball->world_x = p.x;
      ball->world_y = p.y;
      ball->velocity_x = p.vx;
      for (int i = 0; i < 3; ++i) g.pass();
    }
    // Odd-sized bats or balls may add points of their own.
    EXPECT_GE(g.left_score(), 1);
    EXPECT_GE(g.right_score(), 1);
    e = button(SDL_JOYBUTTONDOWN, pad::kStart);
    SDL_PushEvent(&e);
    g.pass();
    EXPECT_FALSE(g.running());
  }

  SavedWorkingDirectory start_dir_;
  fs::path corpus_file_;
  std::string folder_;
};

TEST_P(CorpusAsGameFile, PlaysOrExitsWithOneLineNamingTheFile) {
  // Whether SDL's own loader reads the file; no video mode is needed for that.
  SDL_Surface* probe = SDL_LoadBMP(corpus_file_.c_str());
  const bool sdl_reads = probe != nullptr;
  SDL_FreeSurface(probe);

  // A good file SDL reads must be taken; a questionable or bad one may be
  // refused even so, when what SDL makes of it cannot be converted.
  const bool good = GetParam().rfind("g/", 0) == 0;
  for (const char* role : kGameFiles) {
    const bool width_table = std::string(role) == game::kWidthFile;
    const bool may_start = width_table || sdl_reads;
    const bool must_start = width_table || (good && sdl_reads);
    enter_folder_with(role);
    for (int bpp : kDepths) {
      SCOPED_TRACE(std::string("as ") + role + " at " + std::to_string(bpp) + " bpp");
      {
        game::Game g(bpp);
        if (g.start()) {
          EXPECT_TRUE(may_start) << "the game took a file SDL's own loader refuses";
          play(g);
          g.shutdown();
          continue;
        }
        EXPECT_FALSE(must_start) << g.error();
      }
      // The same start-up through the game's whole run, as main() makes it.
      int status;
      std::string err;
      {
        StderrCapture capture;
        game::Game g(bpp);
        status = g.run();
        err = capture.text();
      }
      EXPECT_EQ(status, 1);
      ASSERT_FALSE(err.empty()) << "nothing on standard error";
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(err.back(), '\n');
      EXPECT_EQ(err.rfind(std::string("volamo: cannot load ") + role + ": ", 0), 0u) << err;
      EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "SDL is shut down again";
    }
  }

  // As the width table: a file of 256 bytes or more gives its first 256
  // bytes as the advances, a shorter one the fixed advance of 16.
  ASSERT_EQ(chdir(start_dir_.path().c_str()), 0);
  Display display(32);
  ZKFont font((kAssets / game::kGlyphFile).c_str(), corpus_file_.c_str());
  std::ifstream in(corpus_file_, std::ios::binary);
  std::vector<char> bytes(256);
  const bool full = static_cast<bool>(in.read(bytes.data(), 256));
  for (int c = 0; c < 256; ++c)
    ASSERT_EQ(font.advance(static_cast<unsigned char>(c)),
              full ? static_cast<Uint8>(bytes[size_t(c)]) : 16)
        << "code " << c;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, CorpusAsGameFile, ::testing::ValuesIn(corpus::files()),
                         [](const auto& info) { return corpus::test_name(info.param); });
// Without the corpus there is nothing to instantiate; CorpusFolder.IsPresent
// in the corpus test says why.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusAsGameFile);

}  // namespace
