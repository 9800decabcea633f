// Packs the sample game data: every file of the source folders goes into the
// program folder's "game.zxc" in its packed form (see tools/GamePack.h).
#include "tools/GamePack.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program folder> <source folder>...\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<std::string> folders(argv + 2, argv + argc);
        const size_t entries = PackGameFiles(CollectGameFiles(folders), argv[1]);
        std::printf("%zu entries packed into %s/game.zxc\n", entries, argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor_pack: %s\n", e.what());
        return 1;
    }
}
