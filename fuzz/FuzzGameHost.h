/*
 * Implements IQorGameHost with fixed answers, so that rule code can run without a window, sound or
 * a moving clock. The public fields are its settings: an owner fills them, and the methods read
 * them at each call, so a change shows in the next answer. Setters and drawing calls leave no
 * trace for the getters. Rects is the state that callers can change through the interface, and
 * nothing here empties it between runs.
 */
#pragma once
// A quiet host for the rules' fuzz targets: resources come from a folder (or
// are all one text), every picture has one size, every widget exists and
// answers one value (Visible: "false"), sounds, effects and drawing do
// nothing, and the random generator is fixed.
#include "rules/GameHost.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"

#include <optional>
#include <string>

class TFuzzGameHost : public IQorGameHost {
public:
    std::string ResourceFolder;
    // Takes precedence over ResourceFolder. An empty text still counts as set: resources then read
    // as empty but are found.
    std::optional<std::string> AnyResource;  // when set, every resource reads as this
    // Returned unchanged by GameFolder, so it needs its own trailing "/", as UseFuzzSampleFolder
    // gives it.
    std::string Folder;
    TPoint PictureSize{40, 40};
    std::string WidgetValue = "0";
    uint32_t Now = 100000;
    // With the defaults a frame lasts 100000 - 99980 = 20. Neither value moves by itself, so an
    // owner that wants time to pass must change both.
    uint32_t PrevNow = 99980;
    // RedrawRects hands out a reference to this list, so rectangles that callers add stay until
    // someone clears them.
    TRects Rects;

    uint32_t FrameTime() const override { return Now; }
    uint32_t PrevFrameTime() const override { return PrevNow; }
    TRects& RedrawRects() override { return Rects; }
    void WriteLog(const std::string&, TLogSeverity) override {}
    bool ReadResource(const std::string& name, TMemoryStream& out) override
    {
        // Emptied before the lookup, so a name that is not found returns false with no old content
        // left in the stream.
        out.Clear();
        if (AnyResource) {
            out.WriteText(*AnyResource);
            // Back to the start, so the caller reads from the first byte.
            out.Seek(0);
            return true;
        }
        const auto path = FindFileIgnoringCase(ResourceFolder, name);
        if (!path)
            return false;
        out.LoadFromFile(*path);
        out.Seek(0);
        return true;
    }
    void PlaySound(const std::string&) override {}
    void QueueSound(const std::string&, int32_t, bool, int32_t, int32_t, int32_t) override {}
    void ChangeMusic(const std::string&, int32_t, int32_t, int32_t, int32_t) override {}
    // Succeeds for any name, so a caller's branch for a missing picture is not reached through
    // this host.
    bool GetPictureSize(const std::string&, int32_t& width, int32_t& height) override
    {
        width = PictureSize.X;
        height = PictureSize.Y;
        return true;
    }
    const uint8_t* GetPictureAlpha(const std::string&) override { return nullptr; }
    // The value is not kept: a later GetWidgetProperty still gives its fixed answer.
    void SetWidgetProperty(const std::string&, const std::string&, const std::string&) override {}
    void ShowHint(const std::string&) override {}
    std::string GetWidgetProperty(const std::string&, const std::string& property) override
    {
        // The match is exact: "Visible" gives "false", while "visible" gives WidgetValue.
        return property == "Visible" ? "false" : WidgetValue;
    }
    void CreateQorEffect(const TEffectRequest&) override {}
    void DeletePartEffectByName(const std::string&) override {}
    TOwnedEffect CopyEffect(const std::string&) override { return NoEffect(); }
    // Zero whatever the argument. Repeated draws never differ, so a loop that redraws until it
    // gets another value would not end.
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
    // The TRect passed by reference is not written, so the caller keeps the value it had before
    // the call.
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
    std::string GameFolder() const override { return Folder; }
    void ShowOnlyWindow(const std::string&) override {}
    void EndShortScreenEffects(int32_t, int32_t, int32_t, int32_t) override {}
    // ----- play: clicks, mouse moves, keys, the tick ----------------------------
    void InterfaceMouseDown(TMouseButton, TShiftState, int32_t, int32_t) override {}
    void InterfaceMouseMove(TShiftState, int32_t, int32_t) override {}
    void InterfaceKeyDown(uint16_t&, TShiftState) override {}
    std::string TopWindowName() override { return {}; }
    void HideTopWindow() override {}
    void ChangeWindowMode() override {}
    bool DebugMode() override { return false; }
    // The same value as FrameTime, so no time passes between the two within a frame.
    uint32_t TickCount() override { return Now; }
    void UpdateScreenEffects(uint32_t) override {}
    void UpdateTitleEffect(uint32_t) override {}
    bool UpdatePieceEffect(TQorParticleEffect&, uint32_t) override { return false; }
    void SetPieceEffectPicture(TQorParticleEffect&, const std::string&, const std::string&) override {}
    void SetPieceEffectOffset(TQorParticleEffect&, const std::string&, double, double, double) override {}
    // ----- level start, tutorial, hints, magic wand ---------------------------
    void HideAllWindows() override {}
    void SetDebugText(const std::string&) override {}
    std::string DebugLevelFile() override { return ""; }
    // ----- level file and level pictures ---------------------------------------
    bool CreateQorEffectFromFile(const TEffectRequest&, std::vector<std::string>&) override { return true; }
    void KillPartEffect(const std::string&) override {}
    void SetPartEffectKillTime(const std::string&, int32_t) override {}
    void SetPartEffectStartTime(const std::string&, int32_t) override {}
    void DeleteAllPartEffects() override {}
    void ClearSoundQueue() override {}
    // Succeeds without recording the name; GetPictureSize answers the same whether or not this was
    // called.
    bool LoadPicture(const std::string&, bool) override { return true; }
    void DeletePicture(const std::string&) override {}
    bool IsPermanentPicture(const std::string&) override { return false; }
    void LevelLoadingProgress(int32_t) override {}
    // ----- field drawing --------------------------------------------------------
    void DrawPictureAlpha(const std::string&, const std::string&, int32_t, int32_t, uint8_t,
                          const std::optional<TRect>&, int32_t, uint8_t) override
    {
    }
    void DrawPictureClipped(const std::string&, const std::string&, int32_t, int32_t, uint8_t,
                            const TRect&) override
    {
    }
};
