#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Fixed-seed xorshift32: the same texture on every run and every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    // Uniform integer in [-amplitude, amplitude].
    int next(int amplitude) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude;
    }

private:
    std::uint32_t state;
};

std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

Rgb shade(Rgb c, double factor, int offset = 0) {
    return Rgb{channel(c.r * factor + offset), channel(c.g * factor + offset), channel(c.b * factor + offset)};
}

Rgb mix(Rgb a, Rgb b, double t) {
    return Rgb{channel(a.r + (b.r - a.r) * t), channel(a.g + (b.g - a.g) * t), channel(a.b + (b.b - a.b) * t)};
}

// Raises each channel to at least `floor`, so no pixel can pass for black.
Rgb lift(Rgb c, int floor) {
    const auto up = [floor](std::uint8_t v) { return static_cast<std::uint8_t>(std::max<int>(v, floor)); };
    return Rgb{up(c.r), up(c.g), up(c.b)};
}

// Paints the outermost ring of pixels of `img` in `colour`.
void outline(Image& img, Rgb colour) {
    for (int x = 0; x < img.width(); ++x) {
        img.set(x, 0, colour);
        img.set(x, img.height() - 1, colour);
    }
    for (int y = 0; y < img.height(); ++y) {
        img.set(0, y, colour);
        img.set(img.width() - 1, y, colour);
    }
}

}  // namespace

Image make_board() {
    constexpr int W = 320, H = 240;
    constexpr int net_x = W / 2 - 1;  // the net's tape covers columns 159 and 160

    const Rgb surface{28, 86, 158};     // table blue
    const Rgb rim{14, 40, 78};          // the table's outer edge, seen beyond the lines
    const Rgb line{236, 240, 244};      // painted white lines, a touch off pure white
    const Rgb tape{250, 250, 250};      // top tape of the net
    const Rgb post{60, 66, 74};         // net posts and clamps

    Image img(W, H, surface);
    Noise noise(0x5EED1234u);

    // Surface: a soft light from above the middle of the table and a grain of
    // a couple of levels, too faint to disturb the white scores printed near
    // the top, that keeps the light from banding at 16 bits per pixel.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double dx = (x - W / 2.0) / (W / 2.0);
            const double dy = (y - H * 0.45) / (H / 2.0);
            const double light = 1.08 - 0.16 * (dx * dx * 0.6 + dy * dy);
            const int grain = noise.next(2);
            img.set(x, y, shade(surface, light, grain));
        }
    }

    // Shadow the net casts onto the surface on its right, fading out.
    for (int y = 0; y < H; ++y) {
        for (int i = 0; i < 4; ++i) {
            const int x = net_x + 2 + i;
            img.set(x, y, shade(img.get(x, y), 0.62 + 0.09 * i));
        }
    }

    // Centre line for doubles, along the table's length.
    for (int x = 0; x < W; ++x) {
        img.set(x, H / 2 - 1, mix(img.get(x, H / 2 - 1), line, 0.6));
    }

    // Edge lines all round, inside a one-pixel rim.
    for (int x = 0; x < W; ++x) {
        for (int y : {1, 2, H - 3, H - 2}) {
            img.set(x, y, line);
        }
    }
    for (int y = 0; y < H; ++y) {
        for (int x : {1, 2, W - 3, W - 2}) {
            img.set(x, y, line);
        }
    }
    outline(img, rim);

    // The net: a bright tape with a faint mesh edge either side.
    for (int y = 0; y < H; ++y) {
        img.set(net_x, y, tape);
        img.set(net_x + 1, y, tape);
        const Rgb mesh = mix(img.get(net_x - 1, y), tape, (y % 2 == 0) ? 0.45 : 0.25);
        img.set(net_x - 1, y, mesh);
    }

    // Posts clamped to the table at both ends of the net.
    for (int end : {0, H - 5}) {
        img.fill_rect(net_x - 2, end, 6, 5, post);
        img.fill_rect(net_x - 1, end + 1, 4, 3, shade(post, 1.5));
    }

    // Nothing on the board may be black.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            img.set(x, y, lift(img.get(x, y), 8));
        }
    }
    return img;
}

Image make_ball() {
    constexpr int D = 10;
    const Rgb orange{255, 128, 32};
    const Rgb glint{255, 244, 220};
    Image img(D, D, Rgb{0, 0, 0});
    const double c = (D - 1) / 2.0;  // centre, in pixel-centre coordinates
    const double r = D / 2.0;
    // Light from the upper left and slightly in front (unit vector), and the
    // half-way vector towards a viewer straight above, for the glint.
    const double lx = -0.52, ly = -0.60, lz = 0.61;
    const double hn = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
    const double hx = lx / hn, hy = ly / hn, hz = (lz + 1) / hn;
    for (int y = 0; y < D; ++y) {
        for (int x = 0; x < D; ++x) {
            const double nx = (x - c) / r, ny = (y - c) / r;
            const double rr = nx * nx + ny * ny;
            if (rr > 1.0) {
                continue;  // transparent corner
            }
            const double nz = std::sqrt(1.0 - rr);
            const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            const double specular = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 24.0);
            const Rgb lit = shade(orange, 0.66 + 0.50 * diffuse);
            // Each channel stays well above black so the whole ball is opaque
            // after conversion to any display depth.
            img.set(x, y, lift(mix(lit, glint, std::min(1.0, specular * 0.9)), 48));
        }
    }
    return img;
}

Image make_bat() {
    constexpr int W = 8, H = 40;
    const Rgb rubber{206, 34, 46};
    const Rgb edge{132, 40, 48};
    Image img(W, H, rubber);
    Noise noise(0xBA7BA7u);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Rounded across its width as if lit from the left, with a faint
            // pimpled rubber texture.
            const double across = (x + 0.5) / W;
            Rgb p = shade(rubber, 1.18 - 0.38 * across, noise.next(4));
            if (x == 1 && y > 1 && y < H - 2) {
                p = mix(p, Rgb{255, 150, 150}, 0.55);  // highlight
            }
            img.set(x, y, lift(p, 40));
        }
    }
    // A darker border all round reads as the bat's edge.
    outline(img, edge);
    return img;
}
