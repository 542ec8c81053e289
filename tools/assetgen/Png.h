// In-memory RGBA image and a PNG writer for it (8 bits per channel, no
// interlacing), compressed with zlib at a fixed level and filter so that the
// same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    std::uint8_t r, g, b, a;  // straight (not premultiplied) alpha; a = 0 is fully transparent
};

// Width x height pixels, row-major from the top-left corner.
class RgbaImage {
public:
    RgbaImage(int width, int height, Rgba fill);

    int width() const { return w; }
    int height() const { return h; }

    Rgba get(int x, int y) const { return pixels[index(x, y)]; }
    // Writes outside the image are dropped.
    void set(int x, int y, Rgba colour);

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    }

    int w, h;
    std::vector<Rgba> pixels;
};

// The complete PNG file: signature, IHDR (colour type 6, RGBA), one IDAT
// holding the zlib stream of every row with filter type 0, and IEND.
std::vector<std::uint8_t> encode_png(const RgbaImage& image);

// Writes encode_png(image) to path; false when the file cannot be written in full.
bool write_png(const RgbaImage& image, const std::string& path);
