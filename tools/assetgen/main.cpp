// Writes the game's five asset files into the directory given first on the
// command line: board.bmp, ball.bmp, bat.bmp, the glyph sheet vera.bmp and its
// width table vera.dat. Optionally also the icons (--icons DIR: volamo-48.png
// and volamo-256.png for the desktop, volamo-192.png and volamo-512.png for
// the web page's manifest) and the engine example's sprite sheet
// (--demo DIR: demo-sheet.bmp). The output depends only on this program, the
// font file and zlib's compressor, so running it twice gives identical bytes.

#include "Artwork.h"
#include "DemoSheet.h"
#include "GlyphSheet.h"
#include "Icon.h"
#include "Image.h"
#include "Png.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifndef VERA_TTF_PATH
// Used only when the build does not define the path itself.
#define VERA_TTF_PATH "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf"
#endif

namespace {

// Stream errors stick, so the one test at the end covers a failed open, write or close. Closing
// comes before the test so that a failed flush counts too. Nothing is printed here; the caller
// reports.
bool write_bytes(const std::string& path, const unsigned char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

bool write_image(const Image& image, const std::string& path) {
    if (!write_bmp(image, path)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Tests the error code, not the return value, since create_directories also returns false when the
// directory already exists.
bool make_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool write_icons(const std::filesystem::path& dir) {
    if (!make_dir(dir)) {
        return false;
    }
    for (int size : {48, 192, 256, 512}) {
        const std::string path = (dir / ("volamo-" + std::to_string(size) + ".png")).string();
        if (!write_png(make_icon(size), path)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

void usage() {
    std::fprintf(stderr, "usage: assetgen <output-dir> [--icons <dir>] [--demo <dir>]\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The program name and output directory make 2, and each flag with its value adds 2, so a
    // valid count is even; 3 or 5 means a value is missing.
    if (argc < 2 || argc % 2 != 0) {
        usage();
        return 2;
    }
    std::string icon_dir, demo_dir;
    // When a flag is repeated, the last value wins. An empty value counts as leaving the flag out,
    // because the tests further down look only for a non-empty string.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--icons") {
            icon_dir = argv[i + 1];
        } else if (flag == "--demo") {
            demo_dir = argv[i + 1];
        } else {
            usage();
            return 2;
        }
    }
    // The font first: without it nothing is written.
    GlyphSheet font;
    std::string error;
    if (!render_glyph_sheet(VERA_TTF_PATH, font, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }

    const std::filesystem::path dir(argv[1]);
    if (!make_dir(dir)) {
        return 1;
    }

    const std::string widths_path = (dir / "vera.dat").string();
    // The first failure skips the remaining images. write_image has already printed the reason, so
    // only the exit status is left to set.
    if (!write_image(make_board(), (dir / "board.bmp").string()) ||
        !write_image(make_ball(), (dir / "ball.bmp").string()) ||
        !write_image(make_bat(), (dir / "bat.bmp").string()) ||
        !write_image(font.sheet, (dir / "vera.bmp").string())) {
        return 1;
    }
    // 256 raw bytes without a header: the advance of code 65 is the byte at offset 65.
    if (!write_bytes(widths_path, font.advances.data(), font.advances.size())) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", widths_path.c_str());
        return 1;
    }
    if (!icon_dir.empty() && !write_icons(icon_dir)) {
        return 1;
    }
    // The directory has to exist before the sheet is written, hence the order around &&.
    if (!demo_dir.empty() &&
        !(make_dir(demo_dir) && write_image(make_demo_sheet(), (std::filesystem::path(demo_dir) / "demo-sheet.bmp").string()))) {
        return 1;
    }

    // The baseline counts the rows above it, so the last of them is one less: a baseline of 12 is
    // reported as under row 11.
    std::printf("font: %d px, baseline under cell row %d (%d rows above it)\n", font.base_size, font.baseline - 1,
                font.baseline);
    std::printf("digit advances:");
    for (int c = '0'; c <= '9'; ++c) {
        std::printf(" %d", font.advances[static_cast<std::size_t>(c)]);
    }
    std::printf("\ndrawn smaller to fit:");
    // Each entry prints as code@size, so the pair (198, 11) becomes 198@11; with no reduced glyphs
    // the list is blank.
    for (const auto& [code, size] : font.reduced) {
        std::printf(" %d@%d", code, size);
    }
    std::printf("\n");
    return 0;
}
