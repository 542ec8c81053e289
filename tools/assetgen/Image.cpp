/*
 * Serialises an image into one byte vector and writes it to disk in a single call. The
 * little-endian helpers append to that vector, so the order of the calls is the file layout, and a
 * field added to a header also changes header_bytes, which feeds both the file size and the pixel
 * offset.
 */
#include "Image.h"

#include <cstdio>

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

}  // namespace

bool write_bmp(const Image& image, const std::string& path) {
    const std::uint32_t width = static_cast<std::uint32_t>(image.width());
    const std::uint32_t height = static_cast<std::uint32_t>(image.height());
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: width 5 gives 15, then
    // 18, then 16, so one pad byte; width 256 gives 768, which stays.
    const std::uint32_t row_bytes = (width * 3 + 3) & ~3u;  // rows padded to 4 bytes
    const std::uint32_t pixel_bytes = row_bytes * height;
    const std::uint32_t header_bytes = 14 + 40;

    std::vector<std::uint8_t> out;
    out.reserve(header_bytes + pixel_bytes);

    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put_u32(out, header_bytes + pixel_bytes);  // file size
    put_u16(out, 0);                           // reserved
    put_u16(out, 0);
    put_u32(out, header_bytes);                // offset of the pixel data

    // BITMAPINFOHEADER
    put_u32(out, 40);
    put_u32(out, width);
    put_u32(out, height);  // positive: bottom-up
    put_u16(out, 1);       // planes
    put_u16(out, 24);      // bits per pixel
    put_u32(out, 0);       // BI_RGB
    put_u32(out, pixel_bytes);
    put_u32(out, 2835);    // 72 dpi, in pixels per metre
    put_u32(out, 2835);
    put_u32(out, 0);       // colours used: none, no palette
    put_u32(out, 0);       // important colours

    // Last row first, to match the positive height in the header.
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = image.get(x, y);
            out.push_back(p.b);  // BMP stores blue, green, red
            out.push_back(p.g);
            out.push_back(p.r);
        }
        for (std::uint32_t pad = width * 3; pad < row_bytes; ++pad) {
            out.push_back(0);
        }
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closing flushes buffered bytes, so a full disk may show up only here.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}
