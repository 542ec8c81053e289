// Renders a TrueType font into a 16 x 16 grid of 16 x 16 pixel glyph cells
// (character code c, read as ISO-8859-1, in the cell at column c % 16 and
// row c / 16) plus a table of per-character advances in whole pixels.
#pragma once

#include "Image.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int kCellSize = 16;
constexpr int kGridSize = 16;

struct GlyphSheet {
    // 256 x 256, white glyphs on black; every pixel is exactly one of the two.
    Image sheet{kCellSize * kGridSize, kCellSize * kGridSize, Rgb{0, 0, 0}};
    // Pixels to move right after each code; 0 for the control codes.
    std::array<std::uint8_t, 256> advances{};
    // Pixel size and baseline (cell row just below the baseline, i.e. the
    // number of rows above it) shared by the glyphs drawn at full size.
    int base_size = 0;
    int baseline = 0;
    // Codes that had to be drawn smaller to fit their cell, with their size.
    std::vector<std::pair<int, int>> reduced;
};

// Renders the font at font_path: glyphs for codes 32-126 and 160-255, the
// control codes left empty with advance 0. On failure returns false and says why in error.
bool render_glyph_sheet(const std::string& font_path, GlyphSheet& out, std::string& error);
