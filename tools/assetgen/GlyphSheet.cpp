#include "GlyphSheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

namespace {

// Codes that get a glyph: 32-126 and 160-255. The rest are control codes.
bool is_printable(int code) {
    return (code >= 32 && code <= 126) || (code >= 160 && code <= 255);
}

// Largest pixel size tried; far above anything that fits a 16-pixel cell.
constexpr int kMaxSize = 32;

// One glyph rendered in monochrome, with its ink bounds measured from the
// bitmap itself (FreeType's box may include empty rows or columns).
struct Glyph {
    int size = 0;
    int advance = 0;          // hinted advance, whole pixels
    int left = 0, top = 0;    // bitmap offset from the pen origin (top: rows above the baseline)
    int width = 0, rows = 0;
    std::vector<std::uint8_t> ink;  // width * rows, 1 = set
    bool has_ink = false;
    int ink_x0 = INT_MAX, ink_x1 = INT_MIN, ink_y0 = INT_MAX, ink_y1 = INT_MIN;  // inclusive

    bool at(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)] != 0; }
    // Ink extent in cell rows when the baseline lies below row baseline - 1.
    int first_row(int baseline) const { return baseline - top + ink_y0; }
    int last_row(int baseline) const { return baseline - top + ink_y1; }
    int ink_width() const { return has_ink ? ink_x1 - ink_x0 + 1 : 0; }
};

// Owns the FreeType library and face for the duration of the rendering.
class Font {
public:
    ~Font() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    bool open(const std::string& path, std::string& error) {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            error = "cannot initialise FreeType";
            return false;
        }
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            face = nullptr;
            error = "cannot open font file " + path;
            return false;
        }
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
            error = "font " + path + " has no Unicode character map";
            return false;
        }
        return true;
    }

    bool has_glyph(int code) const { return FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) != 0; }

    // Hinted monochrome rendering of ISO-8859-1 code `code` (the same value
    // as its Unicode code point) at `size` pixels per em.
    bool render(int code, int size, Glyph& g, std::string& error) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0 ||
            FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_TARGET_MONO) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
            error = "cannot render character " + std::to_string(code) + " at " + std::to_string(size) + " px";
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g = Glyph{};
        g.size = size;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        g.ink.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows), 0);
        for (int y = 0; y < g.rows; ++y) {
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) {
                    continue;
                }
                g.ink[static_cast<std::size_t>(y * g.width + x)] = 1;
                g.has_ink = true;
                g.ink_x0 = std::min(g.ink_x0, x);
                g.ink_x1 = std::max(g.ink_x1, x);
                g.ink_y0 = std::min(g.ink_y0, y);
                g.ink_y1 = std::max(g.ink_y1, y);
            }
        }
        return true;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Horizontal offset of the pen origin within the cell. The origin sits on the
// cell's left edge, where text drawn with the advances expects it; a glyph
// whose ink would cross a cell edge is moved just far enough to stay inside.
int origin_x(const Glyph& g) {
    if (!g.has_ink) {
        return 0;
    }
    const int ink_left = g.left + g.ink_x0;
    const int ink_right = g.left + g.ink_x1;
    if (ink_left < 0) {
        return -ink_left;
    }
    if (ink_right > kCellSize - 1) {
        return kCellSize - 1 - ink_right;
    }
    return 0;
}

bool fits(const Glyph& g, int baseline) {
    if (!g.has_ink) {
        return true;
    }
    return g.ink_width() <= kCellSize && g.first_row(baseline) >= 0 && g.last_row(baseline) <= kCellSize - 1;
}

// The glyphs whose size decides the font's size: digits and Latin letters.
bool is_reference(int code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

}  // namespace

bool render_glyph_sheet(const std::string& font_path, GlyphSheet& out, std::string& error) {
    Font font;
    if (!font.open(font_path, error)) {
        return false;
    }
    for (int code = 0; code < 256; ++code) {
        if (is_printable(code) && !font.has_glyph(code)) {
            error = "font " + font_path + " has no glyph for character " + std::to_string(code);
            return false;
        }
    }

    // Largest size at which every reference glyph fits on one shared baseline:
    // each needs the baseline at or below its top ink row plus room for its
    // lowest ink row, and at most a cell's width of ink.
    Glyph g;
    int base_size = 0;
    int lowest_baseline = 0, highest_baseline = 0;
    for (int size = kMaxSize; size > 0 && base_size == 0; --size) {
        int need_above = 0;                 // baseline must be >= this
        int room_below = kCellSize - 1;     // baseline must be <= this
        bool wide = false;
        for (int code = 0; code < 256; ++code) {
            if (!is_reference(code)) {
                continue;
            }
            if (!font.render(code, size, g, error)) {
                return false;
            }
            need_above = std::max(need_above, g.top - g.ink_y0);
            room_below = std::min(room_below, kCellSize - 1 - (g.ink_y1 - g.top));
            wide = wide || g.ink_width() > kCellSize;
        }
        if (!wide && need_above <= room_below) {
            base_size = size;
            lowest_baseline = need_above;
            highest_baseline = room_below;
        }
    }
    if (base_size == 0) {
        error = "no size of font " + font_path + " fits a " + std::to_string(kCellSize) + "-pixel cell";
        return false;
    }

    // Where the references leave a choice of baseline, take the one that lets
    // the most other glyphs keep the full size (the higher one on a tie, which
    // leaves room below for descenders).
    int baseline = lowest_baseline;
    int best_count = -1;
    for (int b = lowest_baseline; b <= highest_baseline; ++b) {
        int count = 0;
        for (int code = 0; code < 256; ++code) {
            if (!is_printable(code)) {
                continue;
            }
            if (!font.render(code, base_size, g, error)) {
                return false;
            }
            count += fits(g, b) ? 1 : 0;
        }
        if (count > best_count) {
            best_count = count;
            baseline = b;
        }
    }
    out.base_size = base_size;
    out.baseline = baseline;
    out.reduced.clear();
    out.advances.fill(0);

    const Rgb white{255, 255, 255};
    for (int code = 0; code < 256; ++code) {
        if (!is_printable(code)) {
            continue;  // control codes: empty cell, no advance
        }
        // Full size where it fits, else the largest smaller size that does,
        // always on the shared baseline (a small enough glyph always fits).
        int size = base_size;
        for (;; --size) {
            if (size == 0) {
                error = "character " + std::to_string(code) + " fits its cell at no size";
                return false;
            }
            if (!font.render(code, size, g, error)) {
                return false;
            }
            if (fits(g, baseline)) {
                break;
            }
        }
        if (size != base_size) {
            out.reduced.emplace_back(code, size);
        }
        if (g.advance < 0 || g.advance > 255) {
            error = "advance of character " + std::to_string(code) + " does not fit in a byte";
            return false;
        }
        out.advances[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(g.advance);

        const int cell_x = (code % kGridSize) * kCellSize;
        const int cell_y = (code / kGridSize) * kCellSize;
        const int pen_x = origin_x(g);
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                if (!g.at(x, y)) {
                    continue;
                }
                const int cx = pen_x + g.left + x;
                const int cy = baseline - g.top + y;
                if (cx < 0 || cy < 0 || cx >= kCellSize || cy >= kCellSize) {
                    error = "character " + std::to_string(code) + " leaves its cell";  // fitting is broken
                    return false;
                }
                out.sheet.set(cell_x + cx, cell_y + cy, white);
            }
        }
    }
    return true;
}
