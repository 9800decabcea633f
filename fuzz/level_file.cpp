// A level file from arbitrary bytes, loaded over the sample board on a host
// where every picture is loaded with a small opaque square and every effect
// file loads; the level's bonus elements are then fired.
#include "FuzzGameHost.h"

#include "rules/GameRules.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The sample board's files, written once and removed when the program ends.
struct TBoardFolder {
    std::string Path =
        (std::filesystem::temp_directory_path() / ("qor_fuzz_level_" + std::to_string(getpid()))).string();
    TBoardFolder() { GenerateBoardData(TDataOutput(Path)); }
    ~TBoardFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

const std::string& BoardFolder()
{
    static const TBoardFolder folder;
    return folder.Path;
}

class TLevelHost : public TFuzzGameHost {
public:
    std::string Level;
    std::vector<uint8_t> Alpha = std::vector<uint8_t>(40 * 40, 255);

    TLevelHost()
    {
        ResourceFolder = BoardFolder();
        WidgetValue = "";
        Now = 1000;
        PrevNow = 980;
    }
    bool ReadResource(const std::string& name, TMemoryStream& out) override
    {
        if (name != "Level.xml")
            return TFuzzGameHost::ReadResource(name, out);
        out.Clear();
        out.WriteText(Level);
        out.Seek(0);
        return true;
    }
    const uint8_t* GetPictureAlpha(const std::string&) override { return Alpha.data(); }
    bool CreateQorEffectFromFile(const TEffectRequest&, std::vector<std::string>& pictures) override
    {
        pictures = {"spark.png"};
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TLevelHost host;
    static TQorGameRules* rules = [] {
        auto* r = new TQorGameRules(host);
        r->LoadBoardGeometry("Squares");
        return r;
    }();
    host.Level.assign(reinterpret_cast<const char*>(data), size);
    try {
        rules->LoadLevel("Level.xml", (size & 1) != 0);
        rules->CheckBonusElements(true);
        rules->CheckBonusElements(false);
    } catch (const std::exception&) {
    }
    rules->ClearLevel();
    return 0;
}
