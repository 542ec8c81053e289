// ZKFont: glyph placement, pen arithmetic, clipping, width tables and sheets
// that fail to load. Drawing cases run at every display depth and compare the
// whole target with an image composed from the expected cell placements.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Display.h"
#include "ZKFont.h"
#include "ZKSurface.h"

namespace {

static_assert(!std::is_copy_constructible_v<ZKFont> && !std::is_copy_assignable_v<ZKFont>,
              "a font owns its sheet");

// --- Fixtures -------------------------------------------------------------

// Glyph art: a pseudo-random pattern per cell, so that every cell differs from
// every other one and from itself shifted by any offset. Besides black it
// holds two bright colours and a near-black one, which is transparent only
// where the display format maps it to the same value as black (16 bpp).
Rgb glyph_pixel(int code, int px, int py) {
  Uint32 h = (static_cast<Uint32>(code) * 256u + static_cast<Uint32>(py) * 16u +
              static_cast<Uint32>(px) + 1u) * 2654435761u;
  h ^= h >> 15;
  switch ((h >> 8) % 8) {
    case 0: case 1: return {255, 255, 255};
    case 2: return {255, 160, 0};
    case 3: return {4, 4, 4};
    default: return {0, 0, 0};
  }
}

const std::string& sheet_path() {
  static const std::string path = write_bmp("glyphs.bmp", 256, 256, [](int x, int y) {
    return glyph_pixel((y / 16) * 16 + x / 16, x % 16, y % 16);
  });
  return path;
}

// Advances of the fixture width table: digits 9 and '-' 6 as a score font
// might have them, '\n' 5, and a spread of 1 to 23 for everything else.
Uint8 fixture_advance(int c) {
  if (c >= '0' && c <= '9') return 9;
  if (c == '-') return 6;
  if (c == '\n') return 5;
  return static_cast<Uint8>((c * 7) % 23 + 1);
}

// A width table file of `size` bytes: byte c is fixture_advance(c) for the
// first 256, and 0xEE after them (a value no code has in the table).
std::string write_widths(int size) {
  std::string path = temp_dir() + "/widths" + std::to_string(size) + ".dat";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < size; ++i)
    out.put(static_cast<char>(i < 256 ? fixture_advance(i) : 0xEE));
  return path;
}

std::string write_text_file(const std::string& name, const std::string& contents) {
  std::string path = temp_dir() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
  return path;
}

std::string missing_path() { return temp_dir() + "/no-such-file"; }

// A surface in the display's format (palette included at 8 bpp).
zk::SurfacePtr make_target(int w, int h) {
  zk::SurfacePtr plain(SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0));
  return zk::SurfacePtr(plain ? SDL_DisplayFormat(plain.get()) : nullptr);
}

// --- Expected images ------------------------------------------------------

// One glyph expected on the target: the whole cell of `code` with its corner
// at (x, y), of which only the part inside the clip rectangle shows.
struct Glyph {
  int code;
  int x, y;
};

std::vector<Glyph> laid_out(const std::string& text, int x, int y) {
  std::vector<Glyph> out;
  for (unsigned char c : text) {
    out.push_back({c, x, y});
    x += fixture_advance(c);
  }
  return out;
}

using Image = std::vector<Uint32>;

Image snapshot(SDL_Surface* s) {
  Image img;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) img.push_back(read_pixel(s, x, y));
  return img;
}

// `before` with the expected glyphs drawn over it in order, taking each
// pixel's value from `sheet` (the fixture converted to the display format)
// and leaving out the ones equal to black's value.
Image compose(Image before, SDL_Surface* target, SDL_Surface* sheet,
              const std::vector<Glyph>& glyphs) {
  const Uint32 key = SDL_MapRGB(target->format, 0, 0, 0);
  const SDL_Rect& clip = target->clip_rect;
  for (const Glyph& g : glyphs) {
    for (int py = 0; py < 16; ++py) {
      for (int px = 0; px < 16; ++px) {
        const Uint32 v = read_pixel(sheet, (g.code % 16) * 16 + px, (g.code / 16) * 16 + py);
        const int tx = g.x + px, ty = g.y + py;
        if (v == key || tx < clip.x || ty < clip.y || tx >= clip.x + clip.w || ty >= clip.y + clip.h)
          continue;
        before[ty * target->w + tx] = v;
      }
    }
  }
  return before;
}

::testing::AssertionResult same_image(SDL_Surface* s, const Image& expected) {
  const Image got = snapshot(s);
  int wrong = 0;
  std::ostringstream first;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == expected[i]) continue;
    if (wrong++ < 5)
      first << " (" << i % s->w << "," << i / s->w << "): got 0x" << std::hex << got[i]
            << " want 0x" << expected[i] << std::dec;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, first:" << first.str();
}

// --- Drawing --------------------------------------------------------------

enum class Call {
  kOnTarget,   // print_string(text, x, y, target) onto a 192 x 48 surface
  kOnDisplay,  // print_string(text, x, y) onto the display surface
  kInteger,    // print_integer(n, x, y) onto the display surface
};

struct DrawCase {
  const char* name;
  Call call;
  std::string text;  // for kInteger: unused
  int n;             // for kInteger only
  int x, y;
  SDL_Rect clip;     // applied to the drawn-on surface; w == 0: none
  bool missing_widths;
  std::vector<Glyph> expected;
  int returns;
};

// GoogleTest prints a case by its name (its bytes otherwise).
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

constexpr SDL_Rect kNoClip = {0, 0, 0, 0};

const std::vector<DrawCase> kDrawCases = {
    // Advances below 16 make neighbouring cells overlap: the second glyph's
    // black must leave the first one's pixels alone.
    {"TenAt80", Call::kOnTarget, "10", 0, 80, 8, kNoClip, false,
     {{'1', 80, 8}, {'0', 89, 8}}, 98},
    {"EmptyString", Call::kOnTarget, "", 0, 33, 7, kNoClip, false, {}, 33},
    // '\n' advances 5, '\t' 18, DEL 16; no line break.
    {"ControlBytesAreCells", Call::kOnTarget, "\n\t\x7f", 0, 10, 4, kNoClip, false,
     {{'\n', 10, 4}, {'\t', 15, 4}, {0x7f, 33, 4}}, 49},
    // 128 advances 23, 200 advances 21, 255 advances 15.
    {"HighCodesFromBottomHalf", Call::kOnTarget, "\x80\xC8\xFF", 0, 20, 20, kNoClip, false,
     {{0x80, 20, 20}, {0xC8, 43, 20}, {0xFF, 64, 20}}, 79},
    {"MissingWidthsAdvance16", Call::kOnTarget, "10", 0, 80, 8, kNoClip, true,
     {{'1', 80, 8}, {'0', 96, 8}}, 112},
    {"LeftClipGlyphWhollyOutside", Call::kOnTarget, "123", 0, 10, 8, {40, 0, 152, 48}, false,
     {{'1', 10, 8}, {'2', 49, 8}, {'3', 58, 8}}, 67},
    {"LeftClipGlyphCut", Call::kOnTarget, "12", 0, 32, 8, {40, 0, 152, 48}, false,
     {{'1', 32, 8}, {'2', 49, 8}}, 58},
    {"TopClipGlyphCut", Call::kOnTarget, "123", 0, 20, 4, {0, 10, 192, 38}, false,
     {{'1', 20, 4}, {'2', 29, 10}, {'3', 38, 10}}, 47},
    {"TopClipGlyphWhollyOutside", Call::kOnTarget, "12", 0, 20, -30, {0, 10, 192, 38}, false,
     {{'1', 20, -30}, {'2', 29, 10}}, 38},
    {"TopLeftClipCorner", Call::kOnTarget, "12", 0, 30, 0, {40, 10, 152, 38}, false,
     {{'1', 30, 0}, {'2', 49, 10}}, 58},
    {"RightAndBottomClipMoveNothing", Call::kOnTarget, "12", 0, 95, 20, {0, 0, 100, 30}, false,
     {{'1', 95, 20}, {'2', 104, 20}}, 113},
    {"CoordinatesTakenModulo65536", Call::kOnTarget, "10", 0, 65536 + 80, 8 - 65536, kNoClip, false,
     {{'1', 80, 8}, {'0', 89, 8}}, 98},
    // 32760 + 9 passes 32767 and comes back as -32767.
    {"PenWrapsPast32767", Call::kOnTarget, "1", 0, 32760, 8, kNoClip, false,
     {{'1', 32760, 8}}, -32767},
    // The wrapped pen lies left of the clip rectangle (here the whole target),
    // so the next glyph takes it back to the clip edge at x = 0.
    {"WrappedPenReturnsToClipEdge", Call::kOnTarget, "11", 0, 32760, 8, kNoClip, false,
     {{'1', 32760, 8}, {'1', -32767, 8}}, 9},
    {"DisplayOverload", Call::kOnDisplay, "10", 0, 80, 8, kNoClip, false,
     {{'1', 80, 8}, {'0', 89, 8}}, 98},
    {"DisplayOverloadClipped", Call::kOnDisplay, "12", 0, 300, 230, {0, 0, 310, 235}, false,
     {{'1', 300, 230}, {'2', 309, 230}}, 318},
    {"IntegerMinus5", Call::kInteger, "", -5, 100, 50, kNoClip, false,
     {{'-', 100, 50}, {'5', 106, 50}}, 115},
    {"IntegerZero", Call::kInteger, "", 0, 300, 200, kNoClip, false, {{'0', 300, 200}}, 309},
    {"IntegerMin", Call::kInteger, "", INT_MIN, 10, 100, kNoClip, false,
     laid_out("-2147483648", 10, 100), 10 + 6 + 10 * 9},
};

class FontDrawing : public ::testing::TestWithParam<std::tuple<int, DrawCase>> {};

TEST_P(FontDrawing, DrawsTheCellsAtThePenAndReturnsItsX) {
  const int bpp = std::get<0>(GetParam());
  const DrawCase& tc = std::get<1>(GetParam());
  Display display(bpp);
  SDL_Surface* screen = display.screen();
  ASSERT_NE(screen, nullptr);

  const std::string widths = tc.missing_widths ? missing_path() : write_widths(256);
  ZKFont font(sheet_path().c_str(), widths.c_str());
  ASSERT_TRUE(font.is_loaded());
  zk::SurfacePtr sheet = zk::load_display_image(sheet_path().c_str());
  zk::SurfacePtr offscreen = make_target(192, 48);
  ASSERT_TRUE(sheet && offscreen);

  SDL_Surface* target = tc.call == Call::kOnTarget ? offscreen.get() : screen;
  SDL_Surface* other = tc.call == Call::kOnTarget ? screen : offscreen.get();
  const Uint32 background = SDL_MapRGB(target->format, 40, 80, 200);
  ASSERT_NE(background, SDL_MapRGB(target->format, 0, 0, 0));
  fill(target, background);  // before the clip: SDL_FillRect honours it
  fill(other, background);
  if (tc.clip.w) SDL_SetClipRect(target, &tc.clip);
  const Image expected = compose(snapshot(target), target, sheet.get(), tc.expected);
  const Image other_before = snapshot(other);

  int returned = 0;
  switch (tc.call) {
    case Call::kOnTarget: returned = font.print_string(tc.text.c_str(), tc.x, tc.y, target); break;
    case Call::kOnDisplay: returned = font.print_string(tc.text.c_str(), tc.x, tc.y); break;
    case Call::kInteger: returned = font.print_integer(tc.n, tc.x, tc.y); break;
  }

  EXPECT_EQ(returned, tc.returns);
  EXPECT_TRUE(same_image(target, expected));
  EXPECT_TRUE(same_image(other, other_before)) << "drew on the wrong surface";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontDrawing, ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::ValuesIn(kDrawCases)),
    [](const ::testing::TestParamInfo<FontDrawing::ParamType>& info) {
      return std::string(std::get<1>(info.param).name) + "_" + std::to_string(std::get<0>(info.param)) + "bpp";
    });

// --- Width table ----------------------------------------------------------

enum class WidthsFile { kBytes, kMissing, kDirectory, kNullPath };

struct WidthsCase {
  const char* name;
  WidthsFile file;
  int bytes;  // for kBytes
  bool falls_back;
};
void PrintTo(const WidthsCase& c, std::ostream* os) { *os << c.name; }

const WidthsCase kWidthsCases[] = {
    {"Missing", WidthsFile::kMissing, 0, true},
    {"Directory", WidthsFile::kDirectory, 0, true},
    {"NullPath", WidthsFile::kNullPath, 0, true},
    {"Empty", WidthsFile::kBytes, 0, true},
    {"Short100", WidthsFile::kBytes, 100, true},
    {"OneShort255", WidthsFile::kBytes, 255, true},
    {"Exactly256", WidthsFile::kBytes, 256, false},
    {"Long300FirstBytesUsed", WidthsFile::kBytes, 300, false},
};

class FontWidths : public ::testing::TestWithParam<WidthsCase> {};

TEST_P(FontWidths, ReadsAll256OrFallsBackTo16) {
  const WidthsCase& tc = GetParam();
  Display display(32);
  std::string path;
  switch (tc.file) {
    case WidthsFile::kBytes: path = write_widths(tc.bytes); break;
    case WidthsFile::kMissing: path = missing_path(); break;
    case WidthsFile::kDirectory: path = temp_dir(); break;
    case WidthsFile::kNullPath: break;
  }
  ZKFont font(sheet_path().c_str(), tc.file == WidthsFile::kNullPath ? nullptr : path.c_str());
  EXPECT_TRUE(font.is_loaded());

  std::string every_code;  // codes 1 to 255: 0 would end the text
  int total = 0;
  int wrong = 0;
  for (int c = 0; c < 256; ++c) {
    const int want = tc.falls_back ? 16 : fixture_advance(c);
    if (font.advance(static_cast<unsigned char>(c)) != want && wrong++ < 5)
      ADD_FAILURE() << "advance(" << c << ") = " << int(font.advance(static_cast<unsigned char>(c)))
                    << ", want " << want;
    if (c > 0) {
      every_code += static_cast<char>(c);
      total += want;
    }
  }
  // The pen uses the same table for every code, the high half included.
  EXPECT_EQ(font.print_string(every_code.c_str(), 0, 0, nullptr), total);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontWidths, ::testing::ValuesIn(kWidthsCases),
                         [](const ::testing::TestParamInfo<WidthsCase>& info) { return info.param.name; });

// --- Sheets that do not load ----------------------------------------------

enum class BadSheet { kMissing, kNotBmp, kEmptyFile };

struct BadSheetCase {
  const char* name;
  BadSheet sheet;
};
void PrintTo(const BadSheetCase& c, std::ostream* os) { *os << c.name; }

const BadSheetCase kBadSheets[] = {
    {"Missing", BadSheet::kMissing}, {"NotBmp", BadSheet::kNotBmp}, {"EmptyFile", BadSheet::kEmptyFile}};

class FontWithoutSheet : public ::testing::TestWithParam<std::tuple<int, BadSheetCase>> {};

TEST_P(FontWithoutSheet, DrawsNothingAndStillAdvances) {
  const int bpp = std::get<0>(GetParam());
  Display display(bpp);
  SDL_Surface* screen = display.screen();
  ASSERT_NE(screen, nullptr);
  std::string sheet;
  switch (std::get<1>(GetParam()).sheet) {
    case BadSheet::kMissing: sheet = missing_path(); break;
    case BadSheet::kNotBmp: sheet = write_text_file("not-a-bmp.bmp", "BM but not really an image\n"); break;
    case BadSheet::kEmptyFile: sheet = write_text_file("empty.bmp", ""); break;
  }
  ZKFont font(sheet.c_str(), write_widths(256).c_str());
  EXPECT_FALSE(font.is_loaded());
  EXPECT_EQ(font.advance('1'), 9);

  fill(screen, SDL_MapRGB(screen->format, 40, 80, 200));
  const SDL_Rect clip = {40, 10, 200, 200};
  SDL_SetClipRect(screen, &clip);
  const Image before = snapshot(screen);
  // Left of and above the clip rectangle, yet the pen is not moved: 10 + 3 * 9.
  EXPECT_EQ(font.print_string("123", 10, 0, screen), 37);
  EXPECT_EQ(font.print_string("123", 10, 0), 37);
  EXPECT_EQ(font.print_integer(-5, 0, 0), 15);
  EXPECT_EQ(font.print_string("1", 32760, 0), -32767);
  EXPECT_TRUE(same_image(screen, before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontWithoutSheet, ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::ValuesIn(kBadSheets)),
    [](const ::testing::TestParamInfo<FontWithoutSheet::ParamType>& info) {
      return std::string(std::get<1>(info.param).name) + "_" + std::to_string(std::get<0>(info.param)) + "bpp";
    });

TEST(FontBeforeVideoMode, NeverDraws) {
  const std::string widths = write_widths(256);
  sheet_path();  // the fixture file itself loads fine once a video mode is set
  {
    ZKFont early(sheet_path().c_str(), widths.c_str());
    EXPECT_FALSE(early.is_loaded());
    EXPECT_EQ(early.advance('0'), 9);
    Display display(32);
    ASSERT_NE(display.screen(), nullptr);
    fill(display.screen(), SDL_MapRGB(display.screen()->format, 40, 80, 200));
    const Image before = snapshot(display.screen());
    EXPECT_EQ(early.print_string("10", 80, 8), 98);
    EXPECT_TRUE(same_image(display.screen(), before));
  }
}

// --- Null arguments -------------------------------------------------------

TEST(FontNullArguments, NullTextDrawsNothingAndReturnsX) {
  Display display(32);
  ZKFont font(sheet_path().c_str(), write_widths(256).c_str());
  ASSERT_TRUE(font.is_loaded());
  const Image before = snapshot(display.screen());
  EXPECT_EQ(font.print_string(nullptr, 12, 8), 12);
  EXPECT_EQ(font.print_string(nullptr, 65536 + 12, 8, display.screen()), 12);
  EXPECT_EQ(font.print_string(nullptr, 40000, 8, display.screen()), 40000 - 65536);
  EXPECT_TRUE(same_image(display.screen(), before));
}

TEST(FontNullArguments, NullTargetAdvancesWithoutClipping) {
  Display display(32);
  ZKFont font(sheet_path().c_str(), write_widths(256).c_str());
  ASSERT_TRUE(font.is_loaded());
  EXPECT_EQ(font.print_string("10", -100, -100, nullptr), -82);
  // 32760 + 18 wraps, and with no clip edge nothing pulls the pen back.
  EXPECT_EQ(font.print_string("11", 32760, 0, nullptr), 32778 - 65536);
}

// --- Text width -----------------------------------------------------------

// The cells a text covers: every advance but the last code's, and that one's
// whole 16-pixel cell, whatever its advance.
TEST(FontTextWidth, IsTheAdvancesBeforeTheLastCodePlusItsCell) {
  Display display(32);
  ZKFont font(sheet_path().c_str(), write_widths(256).c_str());
  const struct {
    const char* text;
    int width;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"7", 16},
      {"10", 9 + 16},
      {"-5", 6 + 16},
      {"123", 9 + 9 + 16},
      {"\n\n", 5 + 16},  // control bytes are cells like any other
      {"-2147483648", 6 + 9 * 9 + 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(font.text_width(c.text), c.width);
  }
  ZKFont unloaded(missing_path().c_str(), missing_path().c_str());
  EXPECT_EQ(unloaded.text_width("12"), 16 + 16) << "advances of 16 without a width table";
}

}  // namespace
