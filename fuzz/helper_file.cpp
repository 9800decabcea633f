// A helper character's file from arbitrary bytes: the first byte chooses the
// skill levels and colour themes, the rest is the file, which is then applied,
// drawn, and shown on the between-level screen over a host where every picture
// and widget exists.
#include "rules/GameRules.h"

#include "foundation/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// Answers the game rules with fixed values, so that a run depends on the input bytes alone. The
// entry point stores all bytes but the first in File, which ReadResource returns for whatever name
// is asked, and derives the skill state from the first byte. Once LoadHelperFile succeeds, a list
// of steps applies, draws and describes the helper on the same rules object, each step working on
// what the earlier ones left.
class TNullHost : public IQorGameHost {
public:
    std::string File;
    TRects Rects;

    // The clock stands still: each frame appears to be 20 after the previous one, however many
    // steps run.
    uint32_t FrameTime() const override { return 1000; }
    uint32_t PrevFrameTime() const override { return 980; }
    TRects& RedrawRects() override { return Rects; }
    void WriteLog(const std::string&) override {}
    bool ReadResource(const std::string&, TMemoryStream& out) override
    {
        out.Clear();
        out.WriteText(File);
        // Writing leaves the position at the end, so the stream is rewound for the reader to start
        // at the first byte.
        out.Seek(0);
        return true;
    }
    void PlaySound(const std::string&) override {}
    void QueueSound(const std::string&, int32_t, bool, int32_t, int32_t, int32_t) override {}
    void ChangeMusic(const std::string&, int32_t, int32_t, int32_t, int32_t) override {}
    bool GetPictureSize(const std::string&, int32_t& width, int32_t& height) override
    {
        width = 40;
        height = 30;
        return true;
    }
    // Pictures report a size of 40 by 30 but have no alpha data here, so callers meet the null
    // case.
    const uint8_t* GetPictureAlpha(const std::string&) override { return nullptr; }
    void SetWidgetProperty(const std::string&, const std::string&, const std::string&) override {}
    std::string GetWidgetProperty(const std::string&, const std::string& property) override
    {
        // Every property other than "Visible" reads as "12", text that also parses as a number.
        return property == "Visible" ? "false" : "12";
    }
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
    bool CreateQorEffectFromFile(const TEffectRequest&, std::vector<std::string>&) override { return true; }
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
    // The first byte is read unconditionally below, and size - 1 would wrap round for an empty
    // input. A single byte is enough and gives an empty file.
    if (size < 1)
        return 0;
    // Declared before the rules that refer to it, so it is destroyed after them.
    TNullHost host;
    host.File.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    TQorGameRules rules(host);
    for (int s = 1; s <= 7; ++s) {
        // Both results stay within 0..4. The shift for levels repeats every four skills, so skills
        // 1 and 5 share a level, while colours shift by the full index. With a first byte of 45,
        // skill 5 gets level (45 >> 1) % 5 = 2 and colour (45 >> 5) % 5 = 1.
        rules.Game.SkillLevels[s] = static_cast<uint8_t>((data[0] >> (s % 4)) % 5);
        rules.Game.SkillColors[s] = static_cast<uint8_t>((data[0] >> s) % 5);
    }
    rules.Game.Helper = 2;
    // Gives 0..8, one beyond the skills 1..7 at each end; the hovered skill below gives 0..6. A
    // first byte of 45 offers skill 0 and hovers over 3.
    rules.Game.OfferedSkill = data[0] % 9;
    rules.Game.HoveredSkill = data[0] % 7;
    rules.MouseX = 700;
    rules.MouseY = 200;
    if (!rules.LoadHelperFile(2))
        return 0;
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // so without it the braced list would have no common element type and the loop would not
    // compile.
    for (auto step : {+[](TQorGameRules& r) { r.ApplyHelperSkills(2); },
                      +[](TQorGameRules& r) { r.DrawHelper(2, "Background", 0, 0, false); },
                      +[](TQorGameRules& r) { r.DrawHelper(2, "MemoryBufer", 200, 300, true); },
                      +[](TQorGameRules& r) { r.MakeBLLabels(); }, +[](TQorGameRules& r) { r.ShowSkillHint(); },
                      +[](TQorGameRules& r) { r.CheckShowBLHints(); },
                      +[](TQorGameRules& r) {
                          // Runs past both ends of 1..7 to try indices that have no skill.
                          for (int s = -1; s <= 8; ++s)
                              r.MakeSkillHintText(s);
                      }}) {
        // Each step has its own try, so one that throws does not keep the later ones from running.
        try {
            step(rules);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
