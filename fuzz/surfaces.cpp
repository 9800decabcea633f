// "surfaces.dat", the archive's list of start-up pictures, from arbitrary
// bytes, loaded as the start-up does from an archive that also holds a PNG
// and a JPEG picture: a list it takes leaves every picture of the archive it
// names loaded.
#include "FuzzShell.h"

#include "foundation/FileFolder.h"
#include "foundation/MemoryStream.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> SeedPicture(const std::string& seed)
{
    std::ifstream in(std::string(QOR_FUZZ_CORPUS) + "/pictures/" + seed, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("surfaces");
    static const std::vector<uint8_t> png = SeedPicture("rgba.png");
    static const std::vector<uint8_t> jpeg = SeedPicture("small.jpg");
    TQorGameEngine& e = shell.E();
    for (const std::string& name : e.PermanentPictures)
        e.SurfEngine.DeleteSurface(name);

    auto folder = std::make_unique<TFileFolder>(TFileFolder::CreateNew(shell.Path("game.zxc")));
    folder->AddFile("surfaces.dat", 2, TMemoryStream(std::vector<uint8_t>(data, data + size)));
    folder->AddFile("Fish.png", 2, TMemoryStream(png));
    folder->AddFile("Sea.jpg", 2, TMemoryStream(jpeg));
    e.FileFolder = std::move(folder);
    try {
        e.LoadSurfaces("surfaces.dat");
    } catch (const std::exception&) {
        return 0;
    }
    for (const std::string& name : e.PermanentPictures)
        if (e.FileFolder->IndexOf(name) >= 0 && e.SurfEngine.IndexOf(name) < 0)
            std::abort();
    return 0;
}
