// Builds the sample game data: every generator of tools/ writes its files into
// the folder named on the command line.
#include "tools/DataGen.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    try {
        const size_t files = RunDataGenerators(argv[1]);
        std::printf("%zu files written to %s\n", files, argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor_datagen: %s\n", e.what());
        return 1;
    }
}
