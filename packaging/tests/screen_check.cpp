// Checks screenshots of the game's window, read as binary PPM (P6, 8 bits
// per channel, as ImageMagick writes with -depth 8).
//
//   screen_check ball SHOT BALL
//       exit 0 when the whole ball (BALL's non-black pixels) is seen in SHOT,
//       printing its top-left corner "x y"; 1 when it is not wholly visible.
//   screen_check sharp SHOT N
//       exit 0 when SHOT is made of uniform N x N blocks, as a screen scaled
//       N times with nearest-neighbour sampling is; 1 otherwise.
//   screen_check same REF SHOT BALL BAT BAT_X,BAT_Y BAT_X,BAT_Y ...
//       exit 0 when REF and SHOT (same size) agree on every pixel except the
//       ball's box in either picture and the two score cells, and each bat
//       (BAT's pixels at every BAT_X,BAT_Y given) is drawn exactly in both;
//       1 otherwise, saying where they differ.
// Status 2: a file could not be read or the arguments are wrong.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3, rows from the top

    unsigned long at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return (static_cast<unsigned long>(rgb[i]) << 16) | (static_cast<unsigned long>(rgb[i + 1]) << 8) | rgb[i + 2];
    }
};

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "screen_check: %s\n", why.c_str());
    std::exit(2);
}

// Reads the next header number, skipping white space and # comments.
int header_number(const std::vector<unsigned char>& d, std::size_t& i) {
    for (;;) {
        while (i < d.size() && (d[i] == ' ' || d[i] == '\n' || d[i] == '\r' || d[i] == '\t')) ++i;
        if (i < d.size() && d[i] == '#') {
            while (i < d.size() && d[i] != '\n') ++i;
            continue;
        }
        break;
    }
    int n = 0;
    bool any = false;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9') {
        n = n * 10 + (d[i] - '0');
        any = true;
        ++i;
        if (n > 100000) return -1;
    }
    return any ? n : -1;
}

Picture read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot open " + path);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 2 || d[0] != 'P' || d[1] != '6') die(path + " is not a binary PPM");
    std::size_t i = 2;
    Picture p;
    p.width = header_number(d, i);
    p.height = header_number(d, i);
    const int maxval = header_number(d, i);
    if (p.width <= 0 || p.height <= 0 || maxval != 255) die(path + ": unsupported PPM header");
    ++i;  // the single white space after maxval
    const std::size_t bytes = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3;
    if (d.size() < i + bytes) die(path + " is truncated");
    p.rgb.assign(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(i + bytes));
    return p;
}

// Whether the sprite's non-black pixels appear unchanged at (x, y).
bool sprite_at(const Picture& shot, const Picture& sprite, int x, int y) {
    if (x < 0 || y < 0 || x + sprite.width > shot.width || y + sprite.height > shot.height) return false;
    for (int sy = 0; sy < sprite.height; ++sy) {
        for (int sx = 0; sx < sprite.width; ++sx) {
            const unsigned long c = sprite.at(sx, sy);
            if (c != 0 && shot.at(x + sx, y + sy) != c) return false;
        }
    }
    return true;
}

bool find_sprite(const Picture& shot, const Picture& sprite, int& fx, int& fy) {
    for (int y = 0; y + sprite.height <= shot.height; ++y) {
        for (int x = 0; x + sprite.width <= shot.width; ++x) {
            if (sprite_at(shot, sprite, x, y)) {
                fx = x, fy = y;
                return true;
            }
        }
    }
    return false;
}

struct Box {
    int x0, y0, x1, y1;  // x1, y1 one past
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

int cmd_ball(const Picture& shot, const Picture& ball) {
    int x = 0, y = 0;
    if (!find_sprite(shot, ball, x, y)) return 1;
    std::printf("%d %d\n", x, y);
    return 0;
}

int cmd_sharp(const Picture& shot, int n) {
    if (n < 1 || shot.width % n != 0 || shot.height % n != 0) {
        std::printf("%dx%d is not made of %dx%d blocks\n", shot.width, shot.height, n, n);
        return 1;
    }
    long bad = 0;
    int first_x = -1, first_y = -1;
    for (int by = 0; by < shot.height; by += n) {
        for (int bx = 0; bx < shot.width; bx += n) {
            const unsigned long c = shot.at(bx, by);
            bool uniform = true;
            for (int y = by; y < by + n && uniform; ++y)
                for (int x = bx; x < bx + n && uniform; ++x) uniform = shot.at(x, y) == c;
            if (!uniform) {
                if (bad++ == 0) first_x = bx, first_y = by;
            }
        }
    }
    if (bad == 0) return 0;
    std::printf("%ld of %d blocks of %dx%d are not uniform (blurred edges); first at %d,%d\n", bad,
                (shot.width / n) * (shot.height / n), n, n, first_x, first_y);
    return 1;
}

int cmd_same(const Picture& ref, const Picture& shot, const Picture& ball, const Picture& bat,
             const std::vector<std::pair<int, int>>& bats) {
    if (ref.width != shot.width || ref.height != shot.height) {
        std::printf("sizes differ: %dx%d and %dx%d\n", ref.width, ref.height, shot.width, shot.height);
        return 1;
    }
    int status = 0;
    // Each bat exactly as its image, in both pictures.
    for (const auto& [bx, by] : bats) {
        for (const Picture* p : {&ref, &shot}) {
            if (!sprite_at(*p, bat, bx, by)) {
                std::printf("the bat at %d,%d is not drawn exactly in the %s picture\n", bx, by,
                            p == &ref ? "reference" : "scaled");
                status = 1;
            }
        }
    }
    // Everything else that does not depend on the ball or the score.
    std::vector<Box> masked = {{80, 5, 96, 21}, {240, 5, 256, 21}};  // score cells
    for (const Picture* p : {&ref, &shot}) {
        int x = 0, y = 0;
        if (!find_sprite(*p, ball, x, y)) {
            std::printf("the ball is not wholly visible in the %s picture\n", p == &ref ? "reference" : "scaled");
            return 1;
        }
        masked.push_back({x, y, x + ball.width, y + ball.height});
    }
    long differing = 0;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            bool skip = false;
            for (const Box& b : masked) skip = skip || b.contains(x, y);
            if (skip || ref.at(x, y) == shot.at(x, y)) continue;
            if (differing++ < 5) {
                std::printf("differs at %d,%d: %06lx in the reference, %06lx scaled\n", x, y, ref.at(x, y), shot.at(x, y));
            }
        }
    }
    if (differing > 0) {
        std::printf("%ld pixels differ outside the ball and the scores\n", differing);
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "ball") {
        return cmd_ball(read_ppm(args[1]), read_ppm(args[2]));
    }
    if (args.size() == 3 && args[0] == "sharp") {
        return cmd_sharp(read_ppm(args[1]), std::atoi(args[2].c_str()));
    }
    if (args.size() >= 6 && args[0] == "same") {
        std::vector<std::pair<int, int>> bats;
        for (std::size_t i = 5; i < args.size(); ++i) {
            int x = 0, y = 0;
            if (std::sscanf(args[i].c_str(), "%d,%d", &x, &y) != 2) die("bad bat position " + args[i]);
            bats.emplace_back(x, y);
        }
        return cmd_same(read_ppm(args[1]), read_ppm(args[2]), read_ppm(args[3]), read_ppm(args[4]), bats);
    }
    std::fprintf(stderr,
                 "usage: screen_check ball SHOT BALL | sharp SHOT N | same REF SHOT BALL BAT X,Y...\n");
    return 2;
}
