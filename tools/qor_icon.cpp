// Draws the program's icon for the desktop: a picture of the sample art
// rendered at a square size, as "vellomir2.png" for the icon theme.
#include "foundation/Files.h"
#include "tools/ArtData.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <svg source> <size> <png file>\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<uint8_t> svg = ReadWholeFile(argv[1]);
        const int size = std::atoi(argv[2]);
        const TPngImage plain = RenderSvg(svg, argv[1]);
        if (size <= 0 || plain.Width != plain.Height)
            throw std::runtime_error("the icon needs a square source and a size above 0");
        const TPngImage icon = RenderSvg(svg, argv[1], 0, double(size) / plain.Width);
        std::vector<uint8_t> png;
        std::string error;
        if (!EncodePng(icon, png, error))
            throw std::runtime_error(error);
        WriteFileAtomic(argv[3], png.data(), png.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor_icon: %s\n", e.what());
        return 1;
    }
}
