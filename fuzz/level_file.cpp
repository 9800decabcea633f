// A level file from arbitrary bytes, loaded over the sample board on a host
// where every picture is loaded with a small opaque square and every effect
// file loads; the level's bonus elements are then fired.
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

class TNullHost : public IQorGameHost {
public:
    std::string Level;
    TRects Rects;
    std::vector<uint8_t> Alpha = std::vector<uint8_t>(40 * 40, 255);

    uint32_t FrameTime() const override { return 1000; }
    uint32_t PrevFrameTime() const override { return 980; }
    TRects& RedrawRects() override { return Rects; }
    void WriteLog(const std::string&) override {}
    bool ReadResource(const std::string& name, TMemoryStream& out) override
    {
        out.Clear();
        if (name == "Level.xml") {
            out.WriteText(Level);
        } else {
            const auto path = FindFileIgnoringCase(BoardFolder(), name);
            if (!path)
                return false;
            out.LoadFromFile(*path);
        }
        out.Seek(0);
        return true;
    }
    void PlaySound(const std::string&) override {}
    void QueueSound(const std::string&, int32_t, bool, int32_t, int32_t, int32_t) override {}
    void ChangeMusic(const std::string&, int32_t, int32_t, int32_t, int32_t) override {}
    bool GetPictureSize(const std::string&, int32_t& width, int32_t& height) override
    {
        width = 40;
        height = 40;
        return true;
    }
    const uint8_t* GetPictureAlpha(const std::string&) override { return Alpha.data(); }
    void SetWidgetProperty(const std::string&, const std::string&, const std::string&) override {}
    std::string GetWidgetProperty(const std::string&, const std::string&) override { return ""; }
    void CreateQorEffect(const TEffectRequest&) override {}
    void DeletePartEffectByName(const std::string&) override {}
    TOwnedEffect CopyEffect(const std::string&) override { return NoEffect(); }
    int32_t Random(int32_t) override { return 0; }
    double RandomReal() override { return 0.5; }
    bool WidgetExists(const std::string&) override { return true; }
    void ShowModalWindow(const std::string&) override {}
    void ExecMethod(const std::string&) override {}
    void CreatePathEffect(const TEffectRequest&, const std::string&, const std::string&) override {}
    TOwnedEffect MakePieceEffect(const TPieceEffectRequest&) override { return NoEffect(); }
    void DrawPicture(const std::string&, const std::string&, int32_t, int32_t, int32_t, uint8_t) override {}
    void DrawPictureRect(const std::string&, const std::string&, int32_t, int32_t, const TRect&, int32_t,
                         uint8_t) override
    {
    }
    void DrawParticleEffect(TQorParticleEffect&, const std::string&, int32_t, int32_t, TRect&,
                            const std::optional<TRect>&) override
    {
    }
    void DrawPictureHueChanged(const std::string&, const std::string&, int32_t, int32_t, int32_t, int32_t,
                               int32_t) override
    {
    }
    void ChangeCursorType(uint8_t) override {}
    void RedrawBackground() override {}
    void SaveGame(const std::string&) override {}
    bool CreateQorEffectFromFile(const TEffectRequest&, std::vector<std::string>& pictures) override
    {
        pictures = {"spark.png"};
        return true;
    }
    void KillPartEffect(const std::string&) override {}
    void SetPartEffectKillTime(const std::string&, int32_t) override {}
    void SetPartEffectStartTime(const std::string&, int32_t) override {}
    void DeleteAllPartEffects() override {}
    void ClearSoundQueue() override {}
    bool LoadPicture(const std::string&, bool) override { return true; }
    void DeletePicture(const std::string&) override {}
    bool IsPermanentPicture(const std::string&) override { return false; }
    void LevelLoadingProgress(int32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TNullHost host;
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
