// Draws the program's icon for the desktop: one picture of the sample art
// rendered at every square size asked for, as "<size>x<size>/vellomir2.png"
// under the output folder, the layout of an icon theme.
#include "foundation/Files.h"
#include "tools/ArtData.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <svg source> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<uint8_t> svg = ReadWholeFile(argv[1]);
        const TPngImage plain = RenderSvg(svg, argv[1]);
        if (plain.Width != plain.Height)
            throw std::runtime_error("the icon needs a square source");
        for (int i = 3; i < argc; ++i) {
            const int size = std::atoi(argv[i]);
            if (size <= 0)
                throw std::runtime_error(std::string("a size above 0, not ") + argv[i]);
            const TPngImage icon = RenderSvg(svg, argv[1], 0, double(size) / plain.Width);
            std::vector<uint8_t> png;
            std::string error;
            if (!EncodePng(icon, png, error))
                throw std::runtime_error(error);
            const std::string side = std::to_string(size);
            const std::filesystem::path folder = std::filesystem::path(argv[2]) / (side + "x" + side);
            std::filesystem::create_directories(folder);
            WriteFileAtomic((folder / "vellomir2.png").string(), png.data(), png.size());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor_icon: %s\n", e.what());
        return 1;
    }
}
