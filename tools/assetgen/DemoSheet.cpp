#include "DemoSheet.h"

#include <cmath>

namespace {

// Centre marks, one per frame; no two alike and none of them black.
constexpr Rgb kMarks[kDemoColumns * kDemoRows] = {
    {255, 64, 64}, {64, 255, 64}, {64, 64, 255}, {255, 255, 64},
    {255, 64, 255}, {64, 255, 255}, {255, 160, 32}, {160, 96, 255},
};

// Draws into the frame whose top-left corner is (ox, oy); coordinates are
// relative to the frame's centre, measured at pixel centres.
template <typename Inside>
void paint(Image& img, int ox, int oy, Rgb colour, Inside inside) {
    for (int y = 0; y < kDemoFrame; ++y) {
        for (int x = 0; x < kDemoFrame; ++x) {
            const double dx = x + 0.5 - kDemoFrame / 2.0, dy = y + 0.5 - kDemoFrame / 2.0;
            if (inside(dx, dy)) {
                img.set(ox + x, oy + y, colour);
            }
        }
    }
}

}  // namespace

Image make_demo_sheet() {
    Image img(kDemoFrame * kDemoColumns, kDemoFrame * kDemoRows, Rgb{0, 0, 0});
    // Stripe directions of the spinning disc: 0, 45, 90 and 135 degrees.
    constexpr double s = 0.7071067811865476;
    constexpr double dirs[4][2] = {{1, 0}, {s, s}, {0, 1}, {-s, s}};

    for (int frame = 0; frame < kDemoColumns * kDemoRows; ++frame) {
        const int ox = (frame % kDemoColumns) * kDemoFrame, oy = (frame / kDemoColumns) * kDemoFrame;
        if (frame < 4) {
            const double ux = dirs[frame][0], uy = dirs[frame][1];
            paint(img, ox, oy, Rgb{40, 150, 170}, [](double dx, double dy) { return dx * dx + dy * dy < 13.5 * 13.5; });
            paint(img, ox, oy, Rgb{230, 240, 245}, [ux, uy](double dx, double dy) {
                const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
                return std::fabs(across) < 2.5 && std::fabs(along) < 13.0;
            });
        } else if (frame < 6) {
            // A four-pointed star: |dx| * |dy| small near the axes.
            const double reach = frame == 4 ? 9.0 : 15.0;
            paint(img, ox, oy, Rgb{255, 230, 90}, [reach](double dx, double dy) {
                const double ax = std::fabs(dx), ay = std::fabs(dy);
                return ax + ay < reach * 0.55 || (ax * ay < reach * 1.6 && ax < reach && ay < reach);
            });
        } else {
            const double radius = frame == 6 ? 8.0 : 13.0;
            const Rgb ring = frame == 6 ? Rgb{240, 90, 60} : Rgb{150, 60, 50};
            paint(img, ox, oy, ring, [radius](double dx, double dy) {
                const double d = std::sqrt(dx * dx + dy * dy);
                return d > radius - 2.5 && d < radius;
            });
        }
        // The frame's own mark at the centre.
        for (int y = 14; y < 18; ++y) {
            for (int x = 14; x < 18; ++x) {
                img.set(ox + x, oy + y, kMarks[frame]);
            }
        }
    }
    return img;
}
