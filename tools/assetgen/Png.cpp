/*
 * Builds a complete PNG in memory, then writes it out. encode_png lays out the rows, compresses
 * them with zlib and passes header, data and end marker to put_chunk, which appends each to the
 * same vector. An empty vector signals failed compression; write_png tests for it before opening
 * the file, so an existing file is not truncated in that case.
 */
#include "Png.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Most significant byte first, as PNG requires; the BMP writer's helpers use the opposite order.
void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Length, type, data, and the CRC-32 of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    // Counts the data alone, so 13 for IHDR and 0 for IEND.
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    // An offset, not a pointer, because the inserts below may reallocate the vector. The checksum
    // starts here, which leaves the length field out.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + type_at, static_cast<uInt>(4 + data.size()));
    put_u32_be(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());

    // Each row is its filter byte (0: none) followed by the RGBA bytes.
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    for (int y = 0; y < image.height(); ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width(); ++x) {
            const Rgba p = image.get(x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    // The worst-case size goes in as the buffer's capacity; compress2 replaces it with the bytes
    // really used, and the resize below cuts off the rest.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
        return {};
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> header;
    put_u32_be(header, width);
    put_u32_be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // bit depth, RGBA, deflate, adaptive filters, no interlace

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

bool write_png(const RgbaImage& image, const std::string& path) {
    const std::vector<std::uint8_t> bytes = encode_png(image);
    if (bytes.empty()) {
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}
