// In-memory pixel grids (Image: RGB) and an uncompressed 24-bit BMP writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r, g, b;
};

// Width x height pixels of type Pixel, row-major from the top-left corner.
template <typename Pixel>
class Raster {
public:
    Raster(int width, int height, Pixel fill)
        : w(width), h(height),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    int width() const { return w; }
    int height() const { return h; }

    Pixel get(int x, int y) const { return pixels[index(x, y)]; }
    // Writes outside the image are dropped, so shapes may be drawn past its edges.
    void set(int x, int y, Pixel colour) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return;
        }
        pixels[index(x, y)] = colour;
    }
    void fill_rect(int x, int y, int width, int height, Pixel colour) {
        for (int yy = y; yy < y + height; ++yy) {
            for (int xx = x; xx < x + width; ++xx) {
                set(xx, yy, colour);
            }
        }
    }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    }

    int w, h;
    std::vector<Pixel> pixels;
};

using Image = Raster<Rgb>;

// Writes the image as a Windows bitmap: 14-byte file header, 40-byte
// BITMAPINFOHEADER, BI_RGB 24 bits per pixel, rows bottom-up, each padded to a
// multiple of 4 bytes. Returns false when the file cannot be written in full.
bool write_bmp(const Image& image, const std::string& path);
