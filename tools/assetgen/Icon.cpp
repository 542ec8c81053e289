#include "Icon.h"

#include <algorithm>
#include <cmath>

namespace {

// Premultiplied colour with coverage, in 0..1 per channel.
struct Paint {
    double r = 0, g = 0, b = 0, a = 0;
};

// Puts an opaque-or-translucent layer of colour (0..255 channels, straight
// alpha 0..1) over what lies below.
void over(Paint& below, double r, double g, double b, double alpha) {
    const double keep = 1.0 - alpha;
    below.r = r / 255.0 * alpha + below.r * keep;
    below.g = g / 255.0 * alpha + below.g * keep;
    below.b = b / 255.0 * alpha + below.b * keep;
    below.a = alpha + below.a * keep;
}

double clamp255(double v) { return std::clamp(v, 0.0, 255.0); }

// Signed distance (negative inside) from (x, y) to an axis-aligned rectangle
// with rounded corners of radius rad; all in icon units (the icon is 1 x 1).
double rounded_rect(double x, double y, double x0, double y0, double x1, double y1, double rad) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double hx = (x1 - x0) / 2 - rad, hy = (y1 - y0) / 2 - rad;
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rad;
}

// The bat's own frame: rotated so that its handle points down and to the
// left, 35 degrees from straight down. Written as constants rather than
// computed so that every libm gives the same picture.
constexpr double kBatCos = 0.8191520442889918;  // cos 35 degrees
constexpr double kBatSin = 0.5735764363510461;  // sin 35 degrees
constexpr double kBatX = 0.40, kBatY = 0.54;    // centre of the blade
constexpr double kBladeRadius = 0.23;

// (x, y) in the bat's frame: u across the blade, v along the handle (down).
void to_bat(double x, double y, double& u, double& v) {
    const double dx = x - kBatX, dy = y - kBatY;
    u = dx * kBatCos + dy * kBatSin;
    v = -dx * kBatSin + dy * kBatCos;
}

constexpr double kBallX = 0.71, kBallY = 0.29, kBallRadius = 0.105;

// The whole picture at one point of the unit square.
Paint scene(double x, double y) {
    Paint p;

    // The table: a rounded tile, table blue lit from above, with a dark rim,
    // a painted white edge line, the faint centre line and the net.
    const double table = rounded_rect(x, y, 0.03, 0.03, 0.97, 0.97, 0.16);
    if (table > 0) {
        // Outside the tile: only the soft shadow of the tile itself.
        const double shadow = rounded_rect(x, y, 0.05, 0.06, 0.97, 0.99, 0.16);
        if (shadow < 0.0) {
            over(p, 0, 0, 0, 0.25);
        }
        return p;
    }
    const double light = 1.14 - 0.30 * y - 0.10 * std::fabs(x - 0.5);
    double r = 28 * light, g = 86 * light, b = 158 * light;
    if (std::fabs(y - 0.5) < 0.009) {  // centre line, half painted
        r = r * 0.4 + 236 * 0.6, g = g * 0.4 + 240 * 0.6, b = b * 0.4 + 244 * 0.6;
    }
    if (x > 0.52 && x < 0.56) {  // the net's shadow, to its right
        r *= 0.7, g *= 0.7, b *= 0.7;
    }
    if (table > -0.07 && table < -0.035) {  // edge line
        r = 236, g = 240, b = 244;
    }
    if (table > -0.022) {  // rim
        r = 14, g = 40, b = 78;
    }
    if (std::fabs(x - 0.5) < 0.02) {  // net tape
        r = 250, g = 250, b = 250;
    }
    over(p, clamp255(r), clamp255(g), clamp255(b), 1.0);

    // Shadows of the bat and the ball, cast down and to the right.
    double u, v;
    to_bat(x - 0.035, y - 0.045, u, v);
    const bool bat_shadow = u * u + v * v < kBladeRadius * kBladeRadius ||
                            (std::fabs(u) < 0.055 && v > 0 && v < 0.48);
    const double sbx = x - kBallX - 0.03, sby = y - kBallY - 0.05;
    const bool ball_shadow = sbx * sbx + sby * sby < kBallRadius * kBallRadius;
    if (bat_shadow || ball_shadow) {
        over(p, 0, 0, 0, 0.30);
    }

    // The bat: a wooden handle under a round red rubber blade.
    to_bat(x, y, u, v);
    if (std::fabs(u) < 0.055 && v > 0.12 && v < 0.48) {
        const double grain = (std::fabs(u) < 0.018) ? 0.86 : 1.0;  // the handle's middle strip
        const double round = 1.1 - 2.2 * std::fabs(u);                // rounded across its width
        over(p, clamp255(176 * grain * round), clamp255(120 * grain * round), clamp255(64 * grain * round), 1.0);
    }
    const double blade = std::sqrt(u * u + v * v);
    if (blade < kBladeRadius) {
        if (blade > kBladeRadius - 0.028) {
            over(p, 132, 40, 48, 1.0);  // the blade's edge
        } else {
            // Lit from the upper left of the picture.
            const double lit = 1.16 - 0.9 * ((x - kBatX) + (y - kBatY) + 0.3) * 0.5;
            over(p, clamp255(206 * lit), clamp255(34 * lit), clamp255(46 * lit), 1.0);
        }
    }

    // The ball: an orange sphere lit from the upper left, with a glint.
    const double nx = (x - kBallX) / kBallRadius, ny = (y - kBallY) / kBallRadius;
    const double rr = nx * nx + ny * ny;
    if (rr < 1.0) {
        const double nz = std::sqrt(1.0 - rr);
        const double lx = -0.52, ly = -0.60, lz = 0.61;  // unit light vector
        const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
        // Half-way vector between the light and a viewer straight above.
        const double hn = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
        double s = std::max(0.0, (nx * lx + ny * ly + nz * (lz + 1)) / hn);
        s = s * s;          // ^2
        s = s * s * s;      // ^6
        s = s * s * s * s;  // ^24
        const double t = std::min(1.0, s * 0.9);
        const double shade = 0.62 + 0.52 * diffuse;
        over(p, clamp255(255 * shade * (1 - t) + 255 * t), clamp255(128 * shade * (1 - t) + 244 * t),
             clamp255(32 * shade * (1 - t) + 220 * t), 1.0);
    }
    return p;
}

std::uint8_t to_byte(double unit) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(unit * 255.0)), 0, 255));
}

}  // namespace

RgbaImage make_icon(int size) {
    constexpr int kSamples = 6;  // per pixel along each axis
    RgbaImage icon(size, size, Rgba{0, 0, 0, 0});
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Paint sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) / size;
                    const double y = (py + (sy + 0.5) / kSamples) / size;
                    const Paint s = scene(x, y);
                    sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
                }
            }
            constexpr double n = kSamples * kSamples;
            const double a = sum.a / n;
            if (a <= 0.0) {
                continue;  // stays fully transparent (and black, for a stable file)
            }
            // Back from premultiplied to straight alpha.
            icon.set(px, py, Rgba{to_byte(sum.r / n / a), to_byte(sum.g / n / a), to_byte(sum.b / n / a), to_byte(a)});
        }
    }
    return icon;
}
