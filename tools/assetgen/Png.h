// In-memory RGBA image and a PNG writer for it (8 bits per channel, no
// interlacing), compressed with zlib at a fixed level and filter so that the
// same pixels always give the same bytes.
#pragma once

#include "Image.h"

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    std::uint8_t r, g, b, a;  // straight (not premultiplied) alpha; a = 0 is fully transparent
};

using RgbaImage = Raster<Rgba>;

// The complete PNG file: signature, IHDR (colour type 6, RGBA), one IDAT
// holding the zlib stream of every row with filter type 0, and IEND.
std::vector<std::uint8_t> encode_png(const RgbaImage& image);

// Writes encode_png(image) to path; false when the file cannot be written in full.
bool write_png(const RgbaImage& image, const std::string& path);
